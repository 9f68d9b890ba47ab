#pragma once

#include <QWidget>

#include <functional>

namespace vellora {

class AppButton;

// What the list shows for a span without meetings, or a search without
// matches (then without the create button).
class EmptyMeetings : public QWidget {
    Q_OBJECT
public:
    EmptyMeetings(bool searching, std::function<void()> onCreate, QWidget *parent = nullptr);

    bool searching() const { return m_searching; }
    QString title() const;
    AppButton *createButton() const { return m_create; }

private:
    bool m_searching;
    AppButton *m_create = nullptr;
};

} // namespace vellora
