#pragma once

#include "usercontrol.h"

// A small control for the toolkit tests. HookLog records the hooks and
// resize notifications in the order they ran.
class ProbeControl : public tk::UserControl
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(qint32 BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(tk::FontDesc Font READ Font WRITE SetFont)
    Q_PROPERTY(Shade Tone READ Tone WRITE SetTone)
    Q_PROPERTY(QString HookLog READ HookLog)
public:
    enum Shade
    {
        Light,
        Dark
    };
    Q_ENUM(Shade)

    explicit ProbeControl(QWidget *parent = nullptr);
    ~ProbeControl() override;
    Q_DISABLE_COPY_MOVE(ProbeControl)

    void Initialize() override;
    void InitProperties() override;
    void ReadProperties(const tk::PropertyBag &bag) override;
    void WriteProperties(tk::PropertyBag &bag) const override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    qint32 BackColor() const { return m_backColor; }
    void SetBackColor(qint32 colour);
    tk::FontDesc Font() const { return m_font; }
    void SetFont(const tk::FontDesc &font);
    Shade Tone() const { return m_tone; }
    void SetTone(Shade tone);
    QString HookLog() const { return m_log.join(QLatin1Char(',')); }

    Q_INVOKABLE void Refresh();
    Q_INVOKABLE qint32 Add(qint32 a, qint32 b) const { return a + b; }
    // Raises Poked(code) and logs the code the host left in the argument.
    Q_INVOKABLE void Poke(qint16 code);

protected:
    void ResizeNotify() override;

private:
    QStringList m_log;
    QString m_caption;
    qint32 m_backColor = 0;
    tk::FontDesc m_font;
    Shade m_tone = Light;
};
