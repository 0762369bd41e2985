// kalvor-scan: the program's scanning helper. It runs one SANE command in a
// process of its own, so that whatever a scanner driver leaves behind (a
// reader thread cancelled while holding a lock of the C library, a crash)
// ends with this process and never reaches the program.
//
//   kalvor-scan list             lists the devices
//   kalvor-scan options <device> [<settings>]
//                                describes the device's settings, after
//                                applying the given ones as a scan would
//   kalvor-scan scan <settings>  scans one page; SIGTERM stops it (the
//                                other commands end at once on SIGTERM)
//
// Answers go to the standard output as ScanWire messages. Drivers that print
// to the standard output are sent to the standard error instead, so they
// cannot break the stream.

#include "platform/scan/SaneSession.h"
#include "platform/scan/ScanWire.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;
int answerFd = -1;

void onTerminate(int)
{
    stopRequested = 1;
}

void answer(const QByteArray &message)
{
    const char *at = message.constData();
    qsizetype left = message.size();
    while (left > 0) {
        const ssize_t n = ::write(answerFd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(3); // nobody is listening any more
        at += n;
        left -= n;
    }
}

// Ends without the library destructors, sane_exit among them: the device
// is closed by then, and a driver may have left a lock of the C library
// taken that the destructors would wait on for ever.
[[noreturn]] void finish(int code)
{
    std::fflush(stderr);
    _exit(code);
}

} // namespace

int main(int argc, char **argv)
{
    answerFd = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    std::signal(SIGPIPE, SIG_IGN);
    const QByteArray command = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    // Only a scan is stopped gently, between two reads, so the device is
    // cancelled and closed; any other command just ends when told to (a
    // window closed while devices are still being listed must not wait).
    if (command == "scan") {
        struct sigaction term {};
        term.sa_handler = onTerminate;
        term.sa_flags = SA_RESTART;
        sigemptyset(&term.sa_mask);
        sigaction(SIGTERM, &term, nullptr);
        sigaction(SIGINT, &term, nullptr);
    }

    if (command == "list" && argc == 2) {
        SaneSession sane;
        QString error;
        const QList<ScanDevice> devices = sane.listDevices(&error);
        answer(ScanWire::DevicesMessage(devices, error));
        finish(0); // SANE is left open: see finish()
    }
    if (command == "options" && (argc == 3 || argc == 4)) {
        ScanSettings settings;
        QString error;
        if (argc == 4 && !ScanWire::DecodeSettings(QByteArray(argv[3]), &settings, &error)) {
            answer(ScanWire::OptionsMessage({}, error));
            finish(2);
        }
        SaneSession sane;
        const QList<ScanOption> options = sane.listOptions(QString::fromUtf8(argv[2]), argc == 4 ? &settings : nullptr, &error);
        answer(ScanWire::OptionsMessage(options, error));
        finish(0);
    }
    if (command == "scan" && argc == 3) {
        ScanSettings settings;
        QString error;
        if (!ScanWire::DecodeSettings(QByteArray(argv[2]), &settings, &error)) {
            answer(ScanWire::FailedMessage(error));
            finish(2);
        }
        SaneSession sane;
        const SaneSession::Outcome outcome = sane.scan(
            settings, [] { return stopRequested != 0; }, [](int percent) { answer(ScanWire::ProgressMessage(percent)); });
        if (outcome.stopped || stopRequested)
            answer(ScanWire::StoppedMessage());
        else if (!outcome.error.isEmpty())
            answer(ScanWire::FailedMessage(outcome.error));
        else
            answer(ScanWire::ImageMessage(outcome.image));
        finish(0);
    }
    std::fprintf(stderr, "usage: kalvor-scan list | kalvor-scan options <device> [<settings as JSON>] | kalvor-scan scan <settings as JSON>\n");
    finish(2);
}
