#pragma once

#include "toolkit_export.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

namespace tk {

// The saved properties of one hosted control: named values in the order they
// were written. Names match without regard to case. Values are qint32, bool,
// QString, tk::FontDesc or tk::Picture.
class TOOLKIT_EXPORT PropertyBag
{
public:
    using Entry = std::pair<QString, QVariant>;

    // The value stored under name, or defaultValue when there is none.
    QVariant ReadProperty(const QString &name, const QVariant &defaultValue = {}) const;

    // Stores value under name unless it equals defaultValue; a value equal to
    // its default removes an earlier entry of that name. Numbers compare
    // equal to numeric text that denotes them ("&HE5E5E5" and 15066597).
    void WriteProperty(const QString &name, const QVariant &value,
                       const QVariant &defaultValue = {});

    bool contains(const QString &name) const;
    void clear() { m_entries.clear(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Entries in write order, with their names as written.
    const QList<Entry> &entries() const { return m_entries; }
    // Sets an entry directly (no default rule), replacing one of the same name.
    void set(const QString &name, const QVariant &value);

    // A bag value as a 32-bit integer: numbers, Booleans (True = -1) and
    // numeric text including "&H" literals. nullopt when it does not convert.
    static std::optional<qint32> ToInt32(const QVariant &value);
    // A bag value as a colour: what ToInt32 takes, and also the unsigned
    // values up to 0xFFFFFFFF, reinterpreted as signed (tk::ToOleColor).
    static std::optional<qint32> ToColor(const QVariant &value);
    // A bag value as a Boolean: Booleans, numbers (non-zero is true) and the
    // texts "True"/"False". nullopt when it does not convert.
    static std::optional<bool> ToBool(const QVariant &value);
    // True when two bag values count as the same for the default rule.
    static bool SameValue(const QVariant &a, const QVariant &b);

    friend bool operator==(const PropertyBag &, const PropertyBag &) = default;

private:
    Q_DECL_HIDDEN qsizetype indexOf(const QString &name) const;
    QList<Entry> m_entries;
};

} // namespace tk
