#include "run_task.h"
#include "update_fixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace velmora {
namespace {

using test::ChainNodeStandIn;
using test::UpdateFixture;
using Json = nlohmann::ordered_json;

// Collects the "[UPDATE]" lines of the debug log while it lives.
class UpdateLog {
public:
    // Starts from an empty list because the list is static and would still hold the lines of an
    // earlier UpdateLog. Two living at once would share it, and the second would clear the first
    // one's lines.
    UpdateLog() {
        _lines().clear();
        _previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) {
                // Messages without the prefix are dropped; nothing is passed on to the previous
                // handler while this object lives.
                if (message.startsWith(QLatin1String("[UPDATE]")))
                    _lines().append(message);
            });
    }
    // Puts the former handler back, so later tests log as before.
    ~UpdateLog() { qInstallMessageHandler(_previous); }
    QStringList lines() const { return _lines(); }

private:
    // Static because a Qt message handler is a plain function pointer: the lambda can capture
    // nothing and so cannot reach a member of the object.
    static QStringList& _lines() {
        static QStringList lines;
        return lines;
    }
    QtMessageHandler _previous = nullptr;
};

QByteArray validCertificate(const test::TestSigner& signer) {
    return test::signedCertificate(signer, test::textOf(test::validSignedObject()));
}

TEST(UpdateChain, VerificationAsksTheNodeAndKeepsEveryReason) {
    UpdateFixture f;
    const test::TestSigner stranger;
    // The same object with two-space indentation, paired with a signature over the compact text.
    // The content is equal but the bytes are not, so the signature recovers to some other address.
    const QByteArray spaced = QByteArray::fromStdString(test::validSignedObject().dump(2));
    const QString spacedSignature = f.sessionKey.sign(test::textOf(test::validSignedObject()));

    struct Case {
        const char* name;
        std::function<void(UpdateFixture&)> node; // changes to the node's table
        QByteArray certificate;
        QString reason; // empty: an offer; a prefix when the parser speaks
    };
    const QByteArray empty = R"({"jsonrpc":"2.0","id":1,"result":"0x"})";
    const Case cases[] = {
        {"a session key", nullptr, validCertificate(f.sessionKey), QString()},
        {"a stranger's key", nullptr, validCertificate(stranger),
         stranger.address() + QStringLiteral(" is not a session key of the release account")},
        {"re-serialised after signing", nullptr, test::certificateText(spaced, spacedSignature),
         QStringLiteral(" is not a session key of the release account")},
        {"the zero manager",
         [](UpdateFixture& f) {
             // 64 zero digits are one 32-byte word, which reads as the zero address.
             f.node.answer(test::kRegistry, [](const QString&) {
                 return ChainNodeStandIn::resultBody(QString(64, QLatin1Char('0')));
             });
         },
         validCertificate(f.sessionKey),
         QStringLiteral("chain check failed: the registry names no account manager")},
        {"an empty result",
         [empty](UpdateFixture& f) {
             f.node.answer(test::kRegistry, [empty](const QString&) { return empty; });
         },
         validCertificate(f.sessionKey),
         QStringLiteral("chain check failed: the node answered ") + QString::fromLatin1(empty)},
        {"an error from the manager",
         [](UpdateFixture& f) {
             f.node.answer(test::kManager, [](const QString&) {
                 return QByteArray(R"({"jsonrpc":"2.0","id":1,"error":{"code":3}})");
             });
         },
         validCertificate(f.sessionKey),
         QStringLiteral(R"(chain check failed: the node answered {"code":3})")},
        {"not JSON",
         [](UpdateFixture& f) {
             f.node.answer(test::kRegistry, [](const QString&) { return QByteArray("<html>"); });
         },
         validCertificate(f.sessionKey), QStringLiteral("chain check failed: [json.exception")},
    };
    // Every case gets its own fixture, so a changed node answer cannot leak into the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFixture fresh;
        // The certificates were signed with f's key before the loop. The node's handler reads
        // sessionKey when it is asked, so replacing the key here is enough for the fresh node to
        // recognise it.
        fresh.sessionKey = f.sessionKey;
        // A null std::function converts to false; such a case keeps the fixture's normal answers.
        if (c.node)
            c.node(fresh);
        const UpdateVerdict verdict =
            runTask(fresh.update->verifyCertificate(c.certificate, kRunningBuild));
        if (c.reason.isEmpty()) {
            ASSERT_TRUE(verdict.offer) << verdict.reason.toStdString();
            EXPECT_EQ(verdict.offer->build, 202701010000);
        } else {
            EXPECT_FALSE(verdict.offer);
            // A leading space marks a suffix: the re-signed case recovers an address that cannot
            // be predicted, so just the end of the reason is compared. Other reasons are compared
            // from the start, since the JSON parser's own wording may follow.
            const bool matches = c.reason.startsWith(QLatin1Char(' '))
                                     ? verdict.reason.endsWith(c.reason)
                                     : verdict.reason.startsWith(c.reason);
            EXPECT_TRUE(matches) << verdict.reason.toStdString();
        }
    }
}

TEST(UpdateChain, TheTwoCallsGoOutAsTheNodeExpects) {
    UpdateFixture f;
    const ChainAnswer answer = runTask(f.update->isReleaseKeyOnChain(f.sessionKey.address()));
    ASSERT_EQ(answer.sessionKey, std::optional(true)) << answer.error.toStdString();
    // The registry is asked first, because its answer names the manager that the second call goes
    // to.
    ASSERT_EQ(f.node.bodies().size(), 2);
    EXPECT_EQ(f.node.bodies()[0], ethCallBody(test::kRegistry, registryCallData()));
    EXPECT_EQ(f.node.bodies()[1],
              ethCallBody(test::kManager,
                          sessionCallData(test::kReleaseAccount, f.sessionKey.address())));
    EXPECT_EQ(f.node.contentTypes()[0], QByteArray("application/json; charset=utf-8"));
}

TEST(UpdateCheck, LogsEachOutcomeAndKeepsAnEarlierOffer) {
    UpdateFixture f;
    const QString path = QStringLiteral("/download/quorvik_linux-x64.json");
    QSignalSpy offerChanged(f.update.get(), &AppUpdate::offerChanged);
    UpdateLog log;

    // First a good certificate, to have an offer in place; the three checks after it end without a
    // new one.
    f.site.put(path, {200, validCertificate(f.sessionKey)});
    runTask(f.update->check());
    ASSERT_TRUE(f.update->hasOffer());
    EXPECT_EQ(f.update->offerBuild(), 202701010000);
    EXPECT_EQ(f.update->offerVersion(), QStringLiteral("1.2.0"));
    EXPECT_EQ(offerChanged.count(), 1);

    // Changed before signing, so the signature is valid and the refusal comes from the app name
    // alone.
    Json other = test::validSignedObject();
    other["app"] = "other";
    f.site.put(path, {200, test::signedCertificate(f.sessionKey, test::textOf(other))});
    runTask(f.update->check());
    f.site.put(path, {404, "gone"});
    runTask(f.update->check());
    // The byte 0xff cannot occur in UTF-8, so this body fails before it could be parsed as a
    // certificate.
    f.site.put(path, {200, "\xff\xfe"});
    runTask(f.update->check());

    EXPECT_EQ(log.lines(),
              (QStringList{
                  QStringLiteral("[UPDATE] build 202701010000 is on offer"),
                  QStringLiteral("[UPDATE] no offer: certificate is for another app"),
                  QStringLiteral("[UPDATE] no certificate (HTTP 404)"),
                  QStringLiteral("[UPDATE] check failed: the answer is not UTF-8 text"),
              }));
    // The offer from the first check survives a refusal, a 404 and a failure, and the signal count
    // stays at 1 because the offer did not change.
    EXPECT_TRUE(f.update->hasOffer());
    EXPECT_EQ(offerChanged.count(), 1);
    EXPECT_EQ(f.site.requestedPaths(), QStringList(4, path));
}

TEST(UpdateCheck, AnUnreachableSiteIsACheckFailure) {
    UpdateFixture f;
    UpdateConfig config = f.config();
    // Port 1 on loopback normally has no listener, so the connection is refused at once instead of
    // running into a timeout.
    config.siteUrl = QUrl(QStringLiteral("https://127.0.0.1:1"));
    // A separate AppUpdate is needed because the fixture's own was already built with the working
    // site. The quit callback does nothing here.
    AppUpdate update(config, []() -> QCoro::Task<> { co_return; });
    UpdateLog log;
    runTask(update.check());
    ASSERT_EQ(log.lines().size(), 1);
    // The rest of the line is the network error's wording, so it is left out of the comparison.
    EXPECT_TRUE(log.lines()[0].startsWith(QLatin1String("[UPDATE] check failed: ")));
    EXPECT_FALSE(update.hasOffer());
}

TEST(UpdateCheck, StartChecksOnceAndOnlyOnce) {
    UpdateFixture f;
    f.site.put(QStringLiteral("/download/quorvik_linux-x64.json"),
               {200, validCertificate(f.sessionKey)});
    QSignalSpy offerChanged(f.update.get(), &AppUpdate::offerChanged);
    f.update->start();
    f.update->start();
    ASSERT_TRUE(offerChanged.wait(10000));
    // The signal proves that the first check is through; the extra 200 ms give a second request
    // time to arrive before the count is taken.
    QTest::qWait(200);
    EXPECT_EQ(f.site.requestedPaths().size(), 1);
}

} // namespace
} // namespace velmora
