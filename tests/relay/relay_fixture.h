#pragma once

#include "mesh/msg.h"
#include "relay/relay_link.h"
#include "relay/relay_post.h"
#include "relay/relay_seal.h"
#include "security/facility_code.h"
#include "settings/settings.h"

#include "manual_clock.h"
#include "run_task.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

using Json = nlohmann::ordered_json;

// Paths and names in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline const QString kCode = QStringLiteral("35ERFYBEPQC91TVJQK92");
inline const QString kOtherCode = QStringLiteral("ABCDEFGHJKMNPQRSTVWX");

// The relay's paths.
inline const QString kRegister = QStringLiteral("/v1/register");
inline const QString kUnregister = QStringLiteral("/v1/unregister");
inline const QString kState = QStringLiteral("/v1/state");
inline const QString kWatch = QStringLiteral("/v1/watch");
inline const QString kEvent = QStringLiteral("/v1/event");

// Runs what is queued on the event loop: packets handed to listeners, paused loops resuming.
inline void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

inline QByteArray relayKeyFor(const QString& code) {
    return velmora::relayKeyOf(*velmora::normalizeFacilityCode(code));
}

// One request as the relay saw it: the wrapper and the body inside "b".
struct Posted {
    QString path;
    Json wrapper;
    Json body;
};

// A scripted relay: answers each path from its queue (an empty object once the queue is empty)
// and holds every watch until the test answers it.
class FakeRelay {
public:
    ~FakeRelay() {
        // Whatever still waits ends as a failed request.
        while (!_held.empty())
            answerWatch(std::nullopt);
    }

    velmora::RelayPost post() {
        return [this](QString path, Json wrapper) {
            return _post(std::move(path), std::move(wrapper));
        };
    }

    void script(const QString& path, std::optional<Json> answer) {
        _scripted[path].push_back(std::move(answer));
    }
    std::size_t heldWatches() const { return _held.size(); }
    void answerWatch(std::optional<Json> answer) {
        ASSERT_FALSE(_held.empty());
        const std::shared_ptr<Held> held = _held.front();
        _held.pop_front();
        held->answer = std::move(answer);
        held->waiting.resume();
    }

    std::vector<Posted> posts;

    std::vector<Posted> postsTo(const QString& path) const {
        std::vector<Posted> found;
        for (const auto& p : posts)
            if (p.path == path)
                found.push_back(p);
        return found;
    }
    QStringList paths() const {
        QStringList all;
        for (const auto& p : posts)
            all.push_back(p.path);
        return all;
    }

private:
    struct Held {
        std::coroutine_handle<> waiting;
        std::optional<Json> answer;
    };
    struct HoldAwaiter {
        std::shared_ptr<Held> held;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) { held->waiting = waiting; }
        std::optional<Json> await_resume() { return held->answer; }
    };

    QCoro::Task<std::optional<Json>> _post(QString path, Json wrapper) {
        const QByteArray b =
            QByteArray::fromBase64(QByteArray::fromStdString(wrapper.value("b", std::string())));
        posts.push_back({path, wrapper, Json::parse(b.toStdString(), nullptr, false)});
        auto& queue = _scripted[path];
        if (!queue.empty()) {
            std::optional<Json> answer = std::move(queue.front());
            queue.pop_front();
            co_return answer;
        }
        if (path == kWatch) {
            auto held = std::make_shared<Held>();
            _held.push_back(held);
            HoldAwaiter hold{held};
            std::optional<Json> answer = co_await hold;
            co_return answer;
        }
        co_return Json::object();
    }

    QHash<QString, std::deque<std::optional<Json>>> _scripted;
    std::deque<std::shared_ptr<Held>> _held;
};

// A configured device's settings and its relay link on a scripted relay and a manual clock.
class RelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = runTask(velmora::Settings::load(dir.path(), QStringLiteral("en_US")));
        change({.name = QStringLiteral("Ana"),
                .location = QStringLiteral("Sala 1"),
                .code = kCode,
                .language = QStringLiteral("es")});
        link = std::make_unique<velmora::RelayLink>(*settings, clock, relay.post());
    }
    void TearDown() override {
        link.reset();
        settle();
    }

    // The settings file rewritten with `edit` and loaded again, with a new link over it, as
    // after a restart; for the fields no settings change can reach.
    void restartWith(const std::function<void(velmora::SettingsFields&)>& edit) {
        link.reset();
        settle();
        velmora::SettingsFields fields = settings->fields();
        edit(fields);
        QFile file(settings->filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(velmora::serializeSettingsFile(fields));
        file.close();
        settings = runTask(velmora::Settings::load(dir.path(), QStringLiteral("en_US")));
        link = std::make_unique<velmora::RelayLink>(*settings, clock, relay.post());
    }

    void change(velmora::SettingsChange c) {
        ASSERT_EQ(runTask(settings->update(std::move(c))), std::nullopt);
    }
    // Moves time on and lets a paused watch loop run.
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        settle();
    }
    QString deviceId() const { return settings->deviceId(); }

    // A mesh message of this facility from another device, sealed and in base64 as the relay
    // hands it over.
    velmora::Msg message(velmora::MsgType type, const QString& alarmId,
                         const QString& from = QStringLiteral("dev-b")) const {
        velmora::Msg msg;
        msg.type = type;
        msg.groupId = settings->facilityKey() ? settings->facilityKey()->groupId() : QString();
        msg.senderId = from;
        msg.senderName = QStringLiteral("Bo");
        msg.senderLocation = QStringLiteral("Front desk");
        msg.alarmId = alarmId;
        if (type == velmora::MsgType::alarm) {
            msg.originId = from;
            msg.originName = QStringLiteral("Bo");
            msg.originLocation = QStringLiteral("Front desk");
        }
        return msg;
    }
    QString packetOf(const velmora::Msg& msg, const QString& code = kCode) const {
        return QString::fromLatin1(
            velmora::FacilityKey::fromCode(code)->seal(msg.encode(), clock.now()).toBase64());
    }

    QTemporaryDir dir;
    ManualClock clock;
    FakeRelay relay;
    std::unique_ptr<velmora::Settings> settings;
    std::unique_ptr<velmora::RelayLink> link;
};
