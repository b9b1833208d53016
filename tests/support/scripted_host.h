#pragma once

#include "core/native.h"
#include "engine/method_channel.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <map>
#include <string>
#include <vector>

// A host end of "sondrel/native" that records every call and answers from a script; calls
// without a scripted answer get "not implemented". Attaches Native to itself while it lives.
class ScriptedHost {
public:
    ScriptedHost() {
        velmora::BinaryMessenger::link(app, host);
        velmora::Native::attach(app);
        channel.setMethodCallHandler(
            [this](const velmora::MethodCall& call, velmora::MethodReply reply) {
                calls.push_back(call);
                auto it = answers.find(call.method);
                if (it == answers.end())
                    reply.notImplemented();
                else
                    it->second(reply);
            });
    }

    void answer(const std::string& method, velmora::EncodableValue value) {
        answers[method] = [value](const velmora::MethodReply& r) { r.success(value); };
    }

    std::vector<std::string> methods() const {
        std::vector<std::string> names;
        for (const auto& c : calls)
            names.push_back(c.method);
        return names;
    }

    // Lets queued messages and zero-time timers run until nothing is left for a moment.
    static void settle() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    velmora::BinaryMessenger app;
    velmora::BinaryMessenger host;
    velmora::MethodChannel channel{host, QStringLiteral("sondrel/native")};
    std::vector<velmora::MethodCall> calls;
    std::map<std::string, std::function<void(const velmora::MethodReply&)>> answers;
};
