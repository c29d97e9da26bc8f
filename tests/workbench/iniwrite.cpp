// Writes settings keys in a process of its own, so a test can run the write
// as another user, with a file size limit that kills it halfway, or beside
// another writer. Usage: iniwrite SECTION KEY VALUE [SECTION KEY VALUE ...]
// FILE; one key goes through WriteIniValue, several through WriteIniValues.
// Prints "true" or "false".

#include "modIniFile.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5 || (args.size() - 2) % 3 != 0)
        return 2;
    const QString &file = args.last();
    bool written = false;
    if (args.size() == 5) {
        written = WriteIniValue(args.at(1), args.at(2), args.at(3), file);
    } else {
        QList<IniSetting> settings;
        for (qsizetype i = 1; i + 2 < args.size(); i += 3)
            settings.append({args.at(i), args.at(i + 1), args.at(i + 2)});
        written = WriteIniValues(settings, file);
    }
    QTextStream(stdout) << (written ? "true" : "false") << Qt::endl;
    return 0;
}
