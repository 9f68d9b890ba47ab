#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLineEdit;

namespace vellora {

// One tag of the editor; a click asks to remove it.
class TagChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double chipHeight = 22;
    static constexpr double paddingX = 8;
    explicit TagChip(const QString &tag, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A record's tags as removable chips, then a small field that takes one or
// several new tags, separated by commas or enumeration commas.
class TagEditor : public QWidget {
    Q_OBJECT
public:
    TagEditor(QStringList tags, std::function<void(const QStringList &)> onChange, QWidget *parent = nullptr);

    const QStringList &tags() const { return m_tags; }
    void setTags(const QStringList &tags);
    QLineEdit *field() const { return m_field; }
    QList<TagChip *> chips() const;

    // The tags after taking the draft in, or nullopt when it adds nothing:
    // pieces trimmed of blanks, empty ones and ones already held dropped.
    static std::optional<QStringList> committed(const QStringList &tags, const QString &draft);
    // Takes the field's text in and empties the field.
    void commit();

private:
    void rebuild();

    QStringList m_tags;
    std::function<void(const QStringList &)> m_onChange;
    QHBoxLayout *m_row;
    QLineEdit *m_field;
};

} // namespace vellora
