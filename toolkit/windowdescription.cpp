/*
 * Converts a window description to JSON text and back, and builds live controls from one. Reading
 * passes one Problems object through the field helpers, which record an error and return a
 * default, so callers must ask it before they rely on a result. HostedWindow::Create activates
 * each described control, wires its site to the window's sinks and remembers those that failed;
 * Describe merges both groups back in their first order. The steps in Create have a fixed order:
 * sinks and ambients, attach, Initialize, ReadProperties, then Move.
 */
#include "windowdescription.h"

#include "atomicfile.h"
#include "typelibjson.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace tk {

namespace {

constexpr int kFormat = 1;

QString controlLabel(const HostedControlDesc &c)
{
    return c.index < 0 ? c.name : QStringLiteral("%1(%2)").arg(c.name).arg(c.index);
}

// Gives a value only for integer types whose number fits 32 signed bits, so nothing is rounded or
// wrapped. Bool and floating types give nullopt and are left to the caller's other branches.
std::optional<qint32> exactInt32(const QVariant &v)
{
    bool ok = false;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return v.toInt();
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const qlonglong x = v.toLongLong(&ok);
        // A ULongLong above the signed 64-bit range can turn negative in toLongLong: 2^64 - 1
        // would become -1 and pass the range test below.
        if (v.metaType().id() == QMetaType::ULongLong &&
            v.toULongLong() > quint64(std::numeric_limits<qint32>::max()))
            return std::nullopt;
        if (!ok || x < std::numeric_limits<qint32>::min() || x > std::numeric_limits<qint32>::max())
            return std::nullopt;
        return qint32(x);
    }
    default:
        return std::nullopt;
    }
}

// The integer test comes first, so a Short is stored as "int32" and reads back as qint32; likewise
// a Float returns as a double. nullopt means that the type or value has no form here, and the
// writer then gives up the whole document.
std::optional<QJsonObject> valueToJson(const QString &name, const QVariant &v)
{
    QJsonObject o{{QStringLiteral("name"), name}};
    if (const auto i = exactInt32(v)) {
        o.insert(QStringLiteral("type"), QStringLiteral("int32"));
        o.insert(QStringLiteral("value"), *i);
    } else if (v.metaType().id() == QMetaType::Bool) {
        o.insert(QStringLiteral("type"), QStringLiteral("bool"));
        o.insert(QStringLiteral("value"), v.toBool());
    } else if (v.metaType().id() == QMetaType::QString) {
        o.insert(QStringLiteral("type"), QStringLiteral("text"));
        o.insert(QStringLiteral("value"), v.toString());
    } else if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
        // JSON has no number for infinity or NaN.
        if (!std::isfinite(v.toDouble()))
            return std::nullopt;
        o.insert(QStringLiteral("type"), QStringLiteral("double"));
        o.insert(QStringLiteral("value"), v.toDouble());
    } else if (v.metaType() == QMetaType::fromType<FontDesc>()) {
        const FontDesc f = v.value<FontDesc>();
        o.insert(QStringLiteral("type"), QStringLiteral("font"));
        o.insert(QStringLiteral("value"),
                 QJsonObject{{QStringLiteral("name"), f.name},
                             {QStringLiteral("size"), f.size},
                             {QStringLiteral("bold"), f.bold},
                             {QStringLiteral("italic"), f.italic},
                             {QStringLiteral("underline"), f.underline},
                             {QStringLiteral("strikethrough"), f.strikethrough},
                             {QStringLiteral("charset"), f.charset}});
    } else if (v.metaType() == QMetaType::fromType<Picture>()) {
        o.insert(QStringLiteral("type"), QStringLiteral("picture"));
        o.insert(QStringLiteral("value"), QString::fromLatin1(v.value<Picture>().bytes.toBase64()));
    } else {
        return std::nullopt;
    }
    return o;
}

// Collects the first problem of a document, with where it was found.
struct Problems
{
    QString first;
    void add(const QString &where, const QString &what)
    {
        // Later problems are often just the result of the first, since the helpers go on with
        // default values, so they are dropped.
        if (first.isEmpty())
            first = where + QLatin1String(": ") + what;
    }
    bool any() const { return !first.isEmpty(); }
};

bool wholeNumber(const QJsonValue &v, qint64 low, qint64 high)
{
    if (!v.isDouble())
        return false;
    // JSON numbers arrive as doubles, so 3.0 passes and 3.5 does not. The limits passed in this
    // code have at most 32 bits and are exact as doubles.
    const double d = v.toDouble();
    return std::trunc(d) == d && d >= double(low) && d <= double(high);
}

// Returns 0 after recording a problem, and 0 is also a valid value, so only p tells the two apart.
int int32Field(const QJsonObject &o, const char *key, const QString &where, Problems &p)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!wholeNumber(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())) {
        p.add(where, QStringLiteral("\"%1\" must be a whole number").arg(QLatin1String(key)));
        return 0;
    }
    return v.toInt();
}

QString textField(const QJsonObject &o, const char *key, const QString &where, Problems &p,
                  bool required = true)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() && !required)
        return {};
    if (!v.isString())
        p.add(where, QStringLiteral("\"%1\" must be text").arg(QLatin1String(key)));
    return v.toString();
}

// A branch returns as soon as its value fits; a known type with an unfit value drops out of the
// chain to the common message at the end. The invalid QVariant returned then is not what the
// caller tests: it looks at p.
QVariant valueFromJson(const QJsonObject &o, const QString &where, Problems &p)
{
    const QString type = textField(o, "type", where, p);
    const QJsonValue v = o.value(QLatin1String("value"));
    if (type == QLatin1String("int32")) {
        if (wholeNumber(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()))
            return QVariant::fromValue(qint32(v.toInt()));
    } else if (type == QLatin1String("bool")) {
        if (v.isBool())
            return v.toBool();
    } else if (type == QLatin1String("text")) {
        if (v.isString())
            return v.toString();
    } else if (type == QLatin1String("double")) {
        if (v.isDouble())
            return v.toDouble();
    } else if (type == QLatin1String("font")) {
        const QJsonObject f = v.toObject();
        const bool good =
            v.isObject() && f.value(QLatin1String("name")).isString() &&
            f.value(QLatin1String("size")).isDouble() && f.value(QLatin1String("bold")).isBool() &&
            f.value(QLatin1String("italic")).isBool() &&
            f.value(QLatin1String("underline")).isBool() &&
            f.value(QLatin1String("strikethrough")).isBool() &&
            wholeNumber(f.value(QLatin1String("charset")), std::numeric_limits<qint16>::min(),
                        std::numeric_limits<qint16>::max());
        if (good) {
            FontDesc d;
            d.name = f.value(QLatin1String("name")).toString();
            d.size = f.value(QLatin1String("size")).toDouble();
            d.bold = f.value(QLatin1String("bold")).toBool();
            d.italic = f.value(QLatin1String("italic")).toBool();
            d.underline = f.value(QLatin1String("underline")).toBool();
            d.strikethrough = f.value(QLatin1String("strikethrough")).toBool();
            d.charset = qint16(f.value(QLatin1String("charset")).toInt());
            return QVariant::fromValue(d);
        }
    } else if (type == QLatin1String("picture")) {
        if (v.isString()) {
            // With the abort option a stray character makes decoding fail instead of being
            // skipped. Characters outside Latin-1 become "?" in toLatin1, which is not a Base64
            // character, so they fail too.
            const auto decoded = QByteArray::fromBase64Encoding(
                v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                return QVariant::fromValue(Picture{*decoded});
        }
    } else if (!p.any()) {
        p.add(where, QStringLiteral("unknown type \"%1\"").arg(type));
        return {};
    }
    // Also reached when "type" itself was missing or not text; that problem is recorded already,
    // so this one is dropped.
    p.add(where, QStringLiteral("the value is not a valid %1").arg(type));
    return {};
}

} // namespace

// An inch is 1440 twips or 2540 himetric units. 15 twips are 26.46, stored as 26, and 26 come back
// as 14.74, rounded to 15: a himetric unit is smaller than a twip, so whole twips survive the trip
// out and back.
int TwipsToHimetric(int twips)
{
    return int(std::lround(twips * 2540.0 / 1440.0));
}
// Starting from himetric, the round trip can shift a value: 1 unit gives 0.57, so 1 twip, and that
// returns as 2 units.
int HimetricToTwips(int himetric)
{
    return int(std::lround(himetric * 1440.0 / 2540.0));
}

vbase::Result<QByteArray> WriteWindowDescription(const WindowDescription &window)
{
    QJsonArray references;
    for (const ReferencedLibrary &r : window.references) {
        references.append(
            QJsonObject{{QStringLiteral("name"), r.name},
                        {QStringLiteral("libId"), detail::GuidText(r.libId)},
                        {QStringLiteral("version"),
                         QStringLiteral("%1.%2").arg(r.majorVersion).arg(r.minorVersion)},
                        {QStringLiteral("file"), r.fileName}});
    }
    QJsonArray controls;
    for (const HostedControlDesc &c : window.controls) {
        QJsonArray properties;
        for (const auto &[name, value] : c.properties.entries()) {
            const auto entry = valueToJson(name, value);
            // One value that cannot be stored fails the whole write, so that no property is
            // dropped silently.
            if (!entry)
                return vbase::Result<QByteArray>::failure(
                    QStringLiteral("%1: the property \"%2\" holds a value of type %3 that a "
                                   "window description cannot keep.")
                        .arg(controlLabel(c), name,
                             QLatin1String(value.isValid() ? value.typeName() : "(none)")));
            properties.append(*entry);
        }
        controls.append(QJsonObject{{QStringLiteral("name"), c.name},
                                    {QStringLiteral("index"), c.index},
                                    {QStringLiteral("class"), c.classId},
                                    {QStringLiteral("left"), c.left},
                                    {QStringLiteral("top"), c.top},
                                    {QStringLiteral("width"), c.width},
                                    {QStringLiteral("height"), c.height},
                                    {QStringLiteral("toolTip"), c.toolTip},
                                    {QStringLiteral("properties"), properties}});
    }
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("window"), window.name},
                           {QStringLiteral("references"), references},
                           {QStringLiteral("controls"), controls}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

vbase::Result<WindowDescription> ReadWindowDescription(const QByteArray &text)
{
    using R = vbase::Result<WindowDescription>;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return R::failure(QStringLiteral("Not a window description: %1 at offset %2.")
                              .arg(parseError.errorString())
                              .arg(parseError.offset));
    if (!doc.isObject())
        return R::failure(QStringLiteral("Not a window description: the text is not an object."));
    const QJsonObject root = doc.object();
    // The default of -1 makes a missing or non-numeric "format" fail like an unknown one.
    if (root.value(QLatin1String("format")).toInt(-1) != kFormat)
        return R::failure(QStringLiteral("Not a window description: unknown format."));

    // From here on, field errors are gathered in p rather than returned at once. A bad "window"
    // still ends the reading: both loops test p before each round, and the end turns p into the
    // failure.
    Problems p;
    WindowDescription w;
    w.name = textField(root, "window", QStringLiteral("window"), p);
    const QJsonValue refs = root.value(QLatin1String("references"));
    const QJsonValue ctrls = root.value(QLatin1String("controls"));
    if (!refs.isArray() || !ctrls.isArray())
        return R::failure(QStringLiteral(
            "Not a window description: \"references\" and \"controls\" must be lists."));

    const QJsonArray refArray = refs.toArray();
    for (qsizetype i = 0; i < refArray.size() && !p.any(); ++i) {
        const QString where = QStringLiteral("references[%1]").arg(i);
        const QJsonObject o = refArray.at(i).toObject();
        if (!refArray.at(i).isObject()) {
            p.add(where, QStringLiteral("must be an object"));
            break;
        }
        ReferencedLibrary r;
        r.name = textField(o, "name", where, p);
        const auto libId = detail::ParseGuid(textField(o, "libId", where, p));
        if (!libId)
            p.add(where, QStringLiteral("\"libId\" must be a GUID as {...} text"));
        r.libId = libId.value_or(QUuid());
        const QStringList version = textField(o, "version", where, p).split(QLatin1Char('.'));
        bool majorOk = false;
        bool minorOk = false;
        // "2.1" gives 2 and 1. "2" and "2.1.0" have the wrong number of parts and leave both flags
        // false; "2.70000" fails in toUShort, whose limit is 65535.
        if (version.size() == 2) {
            r.majorVersion = version[0].toUShort(&majorOk);
            r.minorVersion = version[1].toUShort(&minorOk);
        }
        if (!majorOk || !minorOk)
            p.add(where, QStringLiteral("\"version\" must be \"major.minor\""));
        r.fileName = textField(o, "file", where, p);
        w.references.append(r);
    }

    const QJsonArray ctrlArray = ctrls.toArray();
    for (qsizetype i = 0; i < ctrlArray.size() && !p.any(); ++i) {
        QString where = QStringLiteral("controls[%1]").arg(i);
        if (!ctrlArray.at(i).isObject()) {
            p.add(where, QStringLiteral("must be an object"));
            break;
        }
        const QJsonObject o = ctrlArray.at(i).toObject();
        HostedControlDesc c;
        c.name = textField(o, "name", where, p);
        c.index = int32Field(o, "index", where, p);
        c.classId = textField(o, "class", where, p);
        c.left = int32Field(o, "left", where, p);
        c.top = int32Field(o, "top", where, p);
        c.width = int32Field(o, "width", where, p);
        c.height = int32Field(o, "height", where, p);
        c.toolTip = textField(o, "toolTip", where, p, false);
        if (c.index < -1)
            p.add(where, QStringLiteral("\"index\" must be -1 or more"));
        const QJsonValue props = o.value(QLatin1String("properties"));
        if (!props.isArray()) {
            p.add(where, QStringLiteral("\"properties\" must be a list"));
            break;
        }
        const QJsonArray propArray = props.toArray();
        for (qsizetype k = 0; k < propArray.size() && !p.any(); ++k) {
            const QString pwhere = where + QStringLiteral(".properties[%1]").arg(k);
            if (!propArray.at(k).isObject()) {
                p.add(pwhere, QStringLiteral("must be an object"));
                break;
            }
            const QJsonObject po = propArray.at(k).toObject();
            const QString name = textField(po, "name", pwhere, p);
            if (name.isEmpty() && !p.any())
                p.add(pwhere, QStringLiteral("a property needs a name"));
            if (c.properties.contains(name) && !p.any())
                p.add(pwhere, QStringLiteral("the property \"%1\" appears twice").arg(name));
            const QVariant value = valueFromJson(po, pwhere, p);
            // Set only while no problem is known, so the default from a failed field does not
            // enter the bag.
            if (!p.any())
                c.properties.set(name, value);
        }
        w.controls.append(c);
    }
    if (p.any())
        return R::failure(QStringLiteral("Not a valid window description: %1.").arg(p.first));
    return w;
}

vbase::Result<WindowDescription> LoadWindowDescription(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return vbase::Result<WindowDescription>::failure(
            QStringLiteral("Cannot read the window description %1: %2")
                .arg(path, file.errorString()));
    auto r = ReadWindowDescription(file.readAll());
    if (!r)
        return vbase::Result<WindowDescription>::failure(path + QLatin1String(": ") +
                                                         r.error().text);
    return r;
}

vbase::Result<> SaveWindowDescription(const QString &path, const WindowDescription &window)
{
    // The text is complete before the file is touched, so a window that cannot be written leaves
    // the file on disk as it was.
    const auto text = WriteWindowDescription(window);
    if (!text)
        return vbase::Result<>::failure(text.error().text);
    // A description is a file the user edits and may keep as a link.
    return vbase::SaveFileAtomically(path, *text, QStringLiteral("window description"),
                                     vbase::LinkAtTarget::Follow);
}

HostedWindow::HostedWindow(QWidget *parent, Activator activator)
    : m_parent(parent), m_activator(std::move(activator))
{
}

HostedWindow::~HostedWindow()
{
    clear();
}

// The lists are emptied together because Describe pairs m_failed with m_failedPositions and counts
// positions over m_controls and m_failed. Pointers obtained from control() become invalid here.
void HostedWindow::clear()
{
    m_controls.clear();
    m_failed.clear();
    m_failedPositions.clear();
    m_failures.clear();
}

// A control that cannot be activated does not stop the rest: a failure result, with one entry for
// each such control, can go with a window whose other controls are live. A second call first
// destroys the controls of the previous one.
vbase::Result<> HostedWindow::Create(const WindowDescription &window)
{
    clear();
    m_name = window.name;
    m_references = window.references;
    QStringList problems;
    for (qsizetype i = 0; i < window.controls.size(); ++i) {
        const HostedControlDesc &desc = window.controls[i];
        ActivationResult activated = m_activator.Create(desc.classId, window.references, m_parent);
        if (!activated) {
            problems << QStringLiteral("%1: %2").arg(controlLabel(desc), activated.error().text);
            m_failures.append({controlLabel(desc), activated.error()});
            m_failed.append(desc);
            // The index in window.controls, in rising order because the loop counts up; Describe
            // needs it to put the entry back in its place.
            m_failedPositions.append(int(i));
            continue;
        }
        auto hosted = std::make_unique<HostedControl>();
        // The sinks below hold this address. It stays valid when the unique_ptr moves into
        // m_controls, since the object itself does not move.
        HostedControl *raw = hosted.get();
        raw->stored = desc;
        raw->handle = std::move(*activated);
        ControlSite &site = raw->site;
        site.Name = desc.name;
        site.Index = desc.index;
        site.AmbientFont = AmbientFont;
        site.AmbientUserMode = UserMode;
        site.SetToolTipText(desc.toolTip);
        // The window is captured by address, so it must not move while its controls live. Its own
        // EventSink is looked up at each event, so the host can set or replace it after Create.
        site.EventSink = [this, raw](ControlSite &s, qint32 dispId, const QVariantList &args) {
            if (!EventSink)
                return;
            HostedEvent event{s.Name, s.Index, dispId, {}, args};
            if (const EventInterfaceDesc *events = raw->handle.eventInterface()) {
                // An identifier with no entry still reaches the host by number, without a name. If
                // two entries shared an identifier, the later name would win.
                for (const EventDesc &e : events->events) {
                    if (e.dispId == dispId)
                        event.event = e.name;
                }
            }
            EventSink(event);
        };
        site.PropertyChangedSink = [this, raw](ControlSite &, const QString &property) {
            if (PropertyChangedSink)
                PropertyChangedSink(*raw, property);
        };
        UserControl *control = raw->handle.get();
        // Comes after the sinks and ambients are set and before Initialize, so events, property
        // changes and ambient queries from the two life-cycle calls pass through the site. The
        // control is not yet in m_controls then, so control() does not find it during these calls.
        site.attach(control);
        control->Initialize();
        control->ReadProperties(desc.properties);
        // The described size has the last word: attach took over the control's own extent, and the
        // control may have set another while reading its properties. If the size is already the
        // same, the control gets no resize notification.
        site.Move(desc.left, desc.top, desc.width, desc.height);
        control->show();
        m_controls.push_back(std::move(hosted));
    }
    if (!problems.isEmpty())
        return vbase::Result<>::failure(problems.join(QLatin1Char('\n')));
    return vbase::Result<>::success();
}

// Walks the positions of the described list and takes each entry from one of two sources. If A, B
// and C were described and B failed, m_controls holds A and C and m_failedPositions holds 1:
// position 0 gives A, 1 gives B from m_failed, 2 gives C.
WindowDescription HostedWindow::Describe() const
{
    WindowDescription w;
    w.name = m_name;
    w.references = m_references;
    const qsizetype total = qsizetype(m_controls.size()) + m_failed.size();
    std::size_t created = 0;
    qsizetype failed = 0;
    for (qsizetype position = 0; position < total; ++position) {
        if (failed < m_failedPositions.size() && m_failedPositions[failed] == position) {
            // Handed back just as it was described, so saving the window keeps a control that
            // could not be created here.
            w.controls.append(m_failed[failed++]);
            continue;
        }
        const HostedControl &hosted = *m_controls[created++];
        // Starting from the stored entry keeps name, index and class; if control() gives null,
        // place and properties stay as described too.
        HostedControlDesc d = hosted.stored;
        const UserControl *control = hosted.control();
        if (control) {
            d.left = hosted.site.Left();
            d.top = hosted.site.Top();
            d.width = hosted.site.Width();
            d.height = hosted.site.Height();
            d.toolTip = hosted.site.ToolTipText();
            // A fresh bag: a stored property that the control does not write again is gone from
            // the description.
            PropertyBag bag;
            // The extent goes in as himetric units: 1500 twips become 2646.
            bag.set(QStringLiteral("_extentx"),
                    QVariant::fromValue(qint32(TwipsToHimetric(control->Width()))));
            bag.set(QStringLiteral("_extenty"),
                    QVariant::fromValue(qint32(TwipsToHimetric(control->Height()))));
            control->WriteProperties(bag);
            d.properties = bag;
        }
        w.controls.append(d);
    }
    return w;
}

// The index must match exactly, -1 for a control outside an array, while the name matches in
// either case. Of several matches the first created is returned. The window keeps ownership, and a
// control that failed to activate gives nullptr.
HostedControl *HostedWindow::control(const QString &name, int index) const
{
    for (const auto &hosted : m_controls) {
        if (hosted->site.Index == index &&
            hosted->site.Name.compare(name, Qt::CaseInsensitive) == 0)
            return hosted.get();
    }
    return nullptr;
}

} // namespace tk
