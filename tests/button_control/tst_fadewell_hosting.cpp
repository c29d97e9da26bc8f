// Fadewell hosted in a window the way the workbench hosts it: through the
// toolkit only, from the library beside the executable. Nothing in this
// program loads or links Fadewell itself, so what the toolkit does with the
// library after the window goes is what a real host sees.

#include "QuavButtonIds.h"
#include "dispatch.h"
#include "privatehome.h"
#include "server.h"
#include "windowdescription.h"

#include <QLibrary>
#include <QtTest>
#include <memory>

using namespace fadewell;

namespace {

QString binFolder()
{
    return QCoreApplication::applicationDirPath();
}

// A window of four command buttons in a control array, as stored. None
// stores a caption, so each shows the control's own default.
tk::WindowDescription commandWindow()
{
    tk::WindowDescription window;
    window.name = QStringLiteral("Form1");
    window.references.append({QString::fromLatin1(kLibraryName), kLibraryId, kLibraryMajor,
                              kLibraryMinor, QStringLiteral("Fadewell")});
    for (int index = 0; index < 4; ++index) {
        tk::HostedControlDesc button;
        button.name = QStringLiteral("Command1");
        button.index = index;
        button.classId = QString::fromLatin1(kProgId);
        button.top = index * 390;
        button.width = 2610;
        button.height = 390;
        button.properties.set(QStringLiteral("appearance"), 13);
        window.controls.append(button);
    }
    return window;
}

} // namespace

class FadewellHostingTest : public QObject
{
    Q_OBJECT

private slots:
    void valuesOutliveTheWindow();
};

// The host reads a caption, describes the window and closes it; afterwards
// every value it got from the buttons is still intact: the caption, the last
// change name, the described bag keys and the saved description. The library
// says it could be unloaded now, and stays loaded.
void FadewellHostingTest::valuesOutliveTheWindow()
{
    QString caption;
    QString lastChange;
    DllCanUnloadNowFn canUnloadNow = nullptr;
    tk::WindowDescription described;
    {
        QWidget form;
        auto window = std::make_unique<tk::HostedWindow>(
            &form, tk::Activator(tk::ComponentRegistry::DefaultPath(), binFolder()));
        window->PropertyChangedSink = [&lastChange](tk::HostedControl &, const QString &name) {
            lastChange = name;
        };
        const tk::Status created = window->Create(commandWindow());
        QVERIFY2(created, qPrintable(created.error));
        QCOMPARE(window->controls().size(), std::size_t(4));
        const tk::HostedControl *first = window->control(QStringLiteral("Command1"), 0);
        QVERIFY(first);
        const tk::DispatchResult got = tk::DispGet(first->handle, dispid::Caption);
        QVERIFY2(got, qPrintable(got.error));
        caption = got.value.toString();
        described = window->Describe();
        // Borrowed: valid only while the toolkit keeps the library loaded.
        QLibrary library(binFolder() + QStringLiteral("/Fadewell"));
        canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(library.resolve("DllCanUnloadNow"));
        library.unload();
        QVERIFY(canUnloadNow);
        QCOMPARE(canUnloadNow(), tk::kFalse);
        window.reset();
    }

    QCOMPARE(caption.toUtf8(), QByteArray("Quav"));
    QCOMPARE(lastChange.toUtf8(), QByteArray("BorderColorBottom"));
    QCOMPARE(described.controls.size(), 4);
    for (const tk::HostedControlDesc &button : std::as_const(described.controls)) {
        QStringList keys;
        for (const auto &entry : button.properties.entries())
            keys.append(QString::fromUtf8(entry.first.toUtf8()));
        QCOMPARE(keys, (QStringList{QStringLiteral("_extentx"), QStringLiteral("_extenty"),
                                    QStringLiteral("Appearance")}));
    }
    const tk::Result<QByteArray> saved = tk::WriteWindowDescription(described);
    QVERIFY2(saved, qPrintable(saved.error));
    QVERIFY(saved->contains("\"Appearance\""));
    const tk::Result<tk::WindowDescription> reread = tk::ReadWindowDescription(*saved);
    QVERIFY2(reread, qPrintable(reread.error));
    QCOMPARE(*reread, described);

    QCOMPARE(canUnloadNow(), tk::kOk);
}


int main(int argc, char *argv[])
{
    return runWithPrivateHome<FadewellHostingTest>(argc, argv);
}

#include "tst_fadewell_hosting.moc"
