#pragma once

// What the fuzz targets share: a reader that cuts the fuzzer's bytes into
// flags, numbers and texts, and a check that stops the run with a message so
// libFuzzer keeps the input that broke it.

#include <QByteArray>
#include <QDebug>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// Stops the run when a promise does not hold, with what was being checked.
inline void Check(bool holds, const char *promise, const QString &detail = {})
{
    if (holds)
        return;
    qCritical().noquote() << "broken promise:" << promise << detail;
    std::abort();
}

class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }
    uint8_t byte()
    {
        return m_pos < m_size ? m_data[m_pos++] : 0;
    }
    template <typename T>
    T raw()
    {
        T v{};
        const size_t n = std::min(sizeof v, m_size - std::min(m_pos, m_size));
        std::memcpy(&v, m_data + m_pos, n);
        m_pos += n;
        return v;
    }
    // A text of UTF-16 code units taken as they come, lone surrogates included;
    // its length in units is the next byte.
    QString shortText()
    {
        const size_t units = byte();
        QString s;
        for (size_t i = 0; i < units && !empty(); ++i)
            s.append(QChar(raw<char16_t>()));
        return s;
    }
    // The rest of the bytes as UTF-16 code units.
    QString restAsText()
    {
        QString s;
        while (!empty())
            s.append(QChar(raw<char16_t>()));
        return s;
    }
    QByteArray rest()
    {
        const QByteArray r(reinterpret_cast<const char *>(m_data + m_pos),
                           qsizetype(m_size - std::min(m_pos, m_size)));
        m_pos = m_size;
        return r;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace fuzz
