#pragma once
// Lets an end-to-end test choose main-menu items: each line written to a FIFO
// names an action by its identifier, which is then triggered as if the user
// had chosen it. Answers "triggered <id>" or "no action <id>" on stdout.
#include <QObject>
#include <QString>

class QMainWindow;
class QSocketNotifier;

namespace quorvel::test {

class MenuControl : public QObject {
    Q_OBJECT
public:
    // Throws std::runtime_error when the FIFO cannot be opened.
    MenuControl(const QString& fifoPath, QMainWindow& window);
    ~MenuControl() override;

private:
    void ReadCommands();

    QMainWindow& window_;
    int fd_;
    QSocketNotifier* notifier_;
    QByteArray pending_;
};

}  // namespace quorvel::test
