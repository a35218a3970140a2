// Push messaging from the local inbox: messages reach the listeners on the cloud SDK's
// thread, only for subscribed topics, and leave the inbox; a file that is not a message is
// set aside with a warning naming it; the registration token arrives once and is the
// install's.
#include <fstream>
#include <mutex>

#include "sdk/cloud/CloudMessaging.h"
#include "tests/sdk/analytics_fixtures.h"

namespace fs = std::filesystem;
using namespace sdk::cloud;

namespace {

class MessagingTest : public bktest::StandInTest {
protected:
    void SetUp() override {
        // The base SetUp runs first: it points the data directory at this test's own temporary
        // folder, under which the inbox is then made.
        StandInTest::SetUp();
        inbox = dir.path() / "messaging" / "inbox";
        // drop() relies on this folder, since an ofstream does not create missing directories and
        // would fail without a sound.
        fs::create_directories(inbox);
    }
    void drop(const std::string& name, const std::string& text) { std::ofstream(inbox / name) << text; }

    fs::path inbox;
    // Guards what the listeners fill on the SDK's thread while the test's thread polls it between
    // frames.
    std::mutex mutex;
};

TEST_F(MessagingTest, InboxMessagesReachListenersOnTheSdkThreadForSubscribedTopics) {
    // Of the four files two should be delivered: 1.json, whose topic is subscribed below, and
    // 3.json, which names a sender and no topic. 2.json has a topic nobody subscribed to, and
    // 4.json is not JSON.
    drop("1.json", R"({"topic": "TestTopic", "link": "https://example.org/x",
                       "notification": {"title": "New song", "body": "Try it"}, "data": {"song": "3", "n": 4}})");
    drop("2.json", R"({"topic": "OtherTopic", "notification": {"title": "not for us"}})");
    drop("3.json", R"({"from": "kitchen", "data": {"a": "b"}})");
    drop("4.json", "not a message");
    Messaging::Subscribe("TestTopic");
    std::vector<Message> got;
    std::vector<std::string> threads;
    engine::LogCapture log;
    const int id = Messaging::AddMessageReceived([&](const Message& m) {
        std::lock_guard lock(mutex);
        got.push_back(m);
        threads.emplace_back(engine::Log::threadName());
    });
    ASSERT_TRUE(framesUntil([&] {
        std::lock_guard lock(mutex);
        return got.size() >= 2;
    }));
    Messaging::RemoveMessageReceived(id);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].from, "/topics/TestTopic");
    EXPECT_EQ(got[0].link, "https://example.org/x");
    ASSERT_TRUE(got[0].notification);
    EXPECT_EQ(got[0].notification->title, "New song");
    // The pairs come in key order, not in the file's order, and the number 4 arrives as the text
    // "4".
    EXPECT_EQ(got[0].data, (std::vector<std::pair<std::string, std::string>>{{"n", "4"}, {"song", "3"}}));
    EXPECT_EQ(got[1].from, "kitchen");
    EXPECT_FALSE(got[1].notification);
    EXPECT_EQ(threads, (std::vector<std::string>{"cloud-sdk", "cloud-sdk"}));
    EXPECT_FALSE(fs::exists(inbox / "1.json"));
    // A message for an unsubscribed topic is used up as well, though no listener sees it.
    EXPECT_FALSE(fs::exists(inbox / "2.json"));
    EXPECT_TRUE(fs::exists(inbox / "rejected" / "4.json"));
    EXPECT_TRUE(log.contains("Push message " + (inbox / "4.json").string() + " is not a message")) << log.all();
}

// Left in the inbox, a message that cannot be read would be met again at every start: one
// too large or nested too deep (its data printed would overflow the stack) is set aside
// before anything walks it, and the good message beside it still arrives.
TEST_F(MessagingTest, MessagesTooLargeOrTooDeepAreSetAsideUnwalked) {
    const std::string deep = std::string(30000, '[') + std::string(30000, ']');  // within 64 KB
    const struct {
        const char* file;
        std::string text;
        const char* why;
    } cases[] = {
        {"1.json", R"({"topic": "TestTopic", "data": {"deep": )" + deep + "}}", "it nests deeper than 256 levels"},
        {"2.json", R"({"topic": "TestTopic", "data": {"big": ")" + std::string(70 * 1024, 'x') + "\"}}",
         "it is larger than 64 KB"},
    };
    for (const auto& c : cases) drop(c.file, c.text);
    drop("3.json", R"({"topic": "TestTopic", "data": {"fine": [[["yes"]]]}})");
    Messaging::Subscribe("TestTopic");
    std::vector<Message> got;
    engine::LogCapture log;
    const int id = Messaging::AddMessageReceived([&](const Message& m) {
        std::lock_guard lock(mutex);
        got.push_back(m);
    });
    ASSERT_TRUE(framesUntil([&] {
        std::lock_guard lock(mutex);
        return !got.empty();
    }));
    Messaging::RemoveMessageReceived(id);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, (std::vector<std::pair<std::string, std::string>>{{"fine", R"([[["yes"]]])"}}));
    for (const auto& c : cases) {
        EXPECT_FALSE(fs::exists(inbox / c.file)) << c.file;
        EXPECT_TRUE(fs::exists(inbox / "rejected" / c.file)) << c.file;
        EXPECT_TRUE(log.contains("Push message " + (inbox / c.file).string() + " is not a message (" + c.why))
            << log.all();
    }
}

TEST_F(MessagingTest, TheTokenArrivesOnceAndIsTheInstallsOwn) {
    std::vector<std::string> tokens;
    auto listen = [&] {
        return Messaging::AddTokenReceived([&](const std::string& t) {
            std::lock_guard lock(mutex);
            tokens.push_back(t);
        });
    };
    int id = listen();
    frames(5);
    EXPECT_TRUE(tokens.empty()) << "not before token registration is on";
    Messaging::SetTokenRegistrationOnInitEnabled(true);
    // 60 frames are one second of frame time, enough to show a second token if one were sent.
    frames(60);
    ASSERT_EQ(tokens.size(), 1u);
    Messaging::RemoveTokenReceived(id);

    // The data folder and the tokens vector both outlive this reset, so the last check compares
    // the tokens of two runs of one install.
    Messaging::resetForTests();  // a new run
    id = listen();
    Messaging::SetTokenRegistrationOnInitEnabled(true);
    frames(60);
    Messaging::RemoveTokenReceived(id);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[1], tokens[0]);
}

}  // namespace
