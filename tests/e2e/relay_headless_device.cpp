// `sondrel --headless` against a relay of the test's choosing:
//     relay_headless_device <relay base URL> <CA file (PEM)>
// Everything else is the shipped headless device.
#include "core/https_trust.h"
#include "headless_main.h"

#include <QString>
#include <QUrl>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: relay_headless_device <relay base URL> <CA file>\n", stderr);
        return 2;
    }
    const QUrl relayUrl(QString::fromLocal8Bit(argv[1]));
    const QString caFile = QString::fromLocal8Bit(argv[2]);
    std::vector<char*> rest{argv[0]};
    rest.insert(rest.end(), argv + 3, argv + argc);
    rest.push_back(nullptr);
    int restCount = int(rest.size()) - 1;
    return velmora::runHeadless(restCount, rest.data(), [&] {
        return velmora::AppEndpoints{relayUrl, velmora::httpsConfigurationWith(caFile)};
    });
}
