#include "mesh_lab.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

std::variant<std::unique_ptr<MeshLab>, QString> MeshLab::create(int devices) {
    auto made = NetnsLab::create(devices);
    if (auto* why = std::get_if<QString>(&made))
        return *why;
    // The constructor is private, out of reach of std::make_unique, hence the plain new.
    std::unique_ptr<MeshLab> lab(new MeshLab(std::move(std::get<std::unique_ptr<NetnsLab>>(made))));
    if (!lab->_data.isValid())
        return QStringLiteral("cannot make a temporary folder");
    return lab;
}

MeshLab::~MeshLab() {
    // Resetting the network here, not leaving it to member order, also ends whatever still runs in
    // the namespaces before the temporary folder is removed.
    _devices.clear();
    _net.reset();
}

void writeDeviceSettings(const QString& dir, const DeviceSetup& setup) {
    const nlohmann::ordered_json settings{{"name", setup.name.toStdString()},
                                          {"location", setup.location.toStdString()},
                                          {"code", setup.code.toStdString()},
                                          {"port", setup.port},
                                          {"language", "en"}};
    QFile file(QDir(dir).filePath(QStringLiteral("settings.json")));
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::fromStdString(settings.dump()));
}

QProcessEnvironment headlessEnvironment(const QProcessEnvironment& extra) {
    // No display of any kind: the headless device must not need one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("PANIC_SILENT"), QStringLiteral("1"));
    // Extras go in last, so they win over the inherited values and even over the removals above.
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    return env;
}

HeadlessDevice& MeshLab::launch(int index, const std::optional<DeviceSetup>& setup,
                                const QProcessEnvironment& extra, const QStringList& command) {
    const QString dir = _data.filePath(QStringLiteral("device") + QString::number(index));
    QDir().mkpath(dir);
    if (setup)
        writeDeviceSettings(dir, *setup);
    _devices.at(index) = std::make_unique<HeadlessDevice>(
        QStringLiteral("device ") + QString::number(index) + QStringLiteral(" (") +
            NetnsLab::address(index) + u')',
        _net->deviceNamespace(index), dir, headlessEnvironment(extra), command);
    return *_devices.at(index);
}

std::string MeshLab::transcript() const {
    std::string text;
    for (const auto& device : _devices) {
        if (device)
            text += device->transcript();
    }
    return text;
}

std::optional<QProcessEnvironment> clockAheadEnvironment(const QString& offset) {
    QStringList candidates{QStringLiteral("/usr/lib/faketime")};
    for (const QString& arch : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs))
        candidates.push_back(QStringLiteral("/usr/lib/") + arch + QStringLiteral("/faketime"));
    for (const QString& folder : candidates) {
        // The thread-safe variant: Qt runs helper threads.
        for (const char* name : {"libfaketimeMT.so.1", "libfaketime.so.1"}) {
            const QString library = QDir(folder).filePath(QString::fromLatin1(name));
            if (!QFile::exists(library))
                continue;
            // Holds only the additions; headlessEnvironment lays them over the system environment.
            QProcessEnvironment env;
            env.insert(QStringLiteral("LD_PRELOAD"), library);
            env.insert(QStringLiteral("FAKETIME"), offset);
            env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
            // A sanitizer build would refuse a library loaded before its runtime.
            QString asan = qEnvironmentVariable("ASAN_OPTIONS");
            // Extras replace a whole variable, so inherited options are carried along:
            // "detect_leaks=0" becomes "detect_leaks=0:verify_asan_link_order=0".
            if (!asan.isEmpty())
                asan += u':';
            asan += QStringLiteral("verify_asan_link_order=0");
            env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
            return env;
        }
    }
    return std::nullopt;
}

bool haveNft() {
    return !QStandardPaths::findExecutable(QStringLiteral("nft")).isEmpty();
}
