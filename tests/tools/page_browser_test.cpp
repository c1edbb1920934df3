// The demo's preview page in a real browser: headless Chromium opens the page
// a run of the demo leaves, driven over its DevTools pipe, and the page's DOM
// shows that every animation's frames load and that the animations run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/tool_runner.h"

namespace {

constexpr const char* kChromium = "/usr/bin/chromium";
constexpr int kCallSeconds = 30;

// The demo's working directory: the sample container extracted and the page
// written, as `cmake --workflow --preset demo` leaves it.
void MakeDemo(const TempDir& dir)
{
    ASSERT_EQ(RunProgram(MAKE_SAMPLE_EXE, {"make_sample", "sample.dat"}, dir.path()).status, 0);
    InstallConverter(dir.path());
    ASSERT_EQ(RunExtractor(dir.path(), {"sample.dat"}).status, 0);
    ToolResult preview = RunProgram(PREVIEW_EXE, {"morvane-preview"}, dir.path());
    ASSERT_EQ(preview.status, 0) << preview.err;
    ASSERT_EQ(preview.err, "");
}

// The text of a string field `"key":"..."` in a DevTools message (the fields
// read here hold no escaped characters); "" when there is none.
std::string StringField(const std::string& message, const std::string& key)
{
    const std::string start = "\"" + key + "\":\"";
    const size_t at = message.find(start);
    if (at == std::string::npos) {
        return "";
    }
    const size_t from = at + start.size();
    const size_t end = message.find('"', from);
    return end == std::string::npos ? "" : message.substr(from, end - from);
}

std::string DecodeBase64(const std::string& text)
{
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (char c : text) {
        // Padding and line breaks carry no bits.
        const size_t value = alphabet.find(c);
        if (value == std::string_view::npos) {
            continue;
        }
        bits = bits << 6 | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>(bits >> count & 0xff));
        }
    }
    return bytes;
}

// Headless Chromium with its DevTools pipe: commands go to the browser's
// file descriptor 3, answers and events come from its descriptor 4, each
// message JSON text ended by a NUL.
class Browser {
public:
    explicit Browser(const std::string& profileDir)
    {
        signal(SIGPIPE, SIG_IGN);
        int commands[2];
        int answers[2];
        if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) {
            return;
        }
        const std::vector<std::string> args = {
            kChromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profileDir, "--remote-debugging-pipe", "--window-size=1100,700", "about:blank"};
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            // Its own process group, so that every process it starts can be
            // ended with it.
            setpgid(0, 0);
            const int in = fcntl(commands[0], F_DUPFD, 10);
            const int out = fcntl(answers[1], F_DUPFD, 10);
            const int null = open("/dev/null", O_RDWR);
            if (in < 0 || out < 0 || null < 0 || dup2(in, 3) < 0 || dup2(out, 4) < 0) {
                _exit(127);
            }
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execv(kChromium, argv.data());
            _exit(127);
        }
        close(commands[0]);
        close(answers[1]);
        toBrowser_ = commands[1];
        fromBrowser_ = answers[0];
    }

    ~Browser()
    {
        if (pid_ > 0) {
            Send("Browser.close", "{}", "");
            // A browser that does not close within a few seconds is ended.
            for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
                usleep(100000);
            }
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, WNOHANG);
        }
        if (toBrowser_ >= 0) {
            close(toBrowser_);
        }
        if (fromBrowser_ >= 0) {
            close(fromBrowser_);
        }
    }
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Sends a command and gives the answer to it; "" when none came in time.
    std::string Call(const std::string& method, const std::string& params, const std::string& session)
    {
        const int id = Send(method, params, session);
        const std::string answerStart = "{\"id\":" + std::to_string(id) + ",";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kCallSeconds);
        for (;;) {
            const size_t end = pending_.find('\0');
            if (end != std::string::npos) {
                std::string message = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (message.starts_with(answerStart)) {
                    return message;
                }
                continue;  // an event, or the answer to an earlier command
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{fromBrowser_, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                return "";
            }
            char buffer[65536];
            const ssize_t got = read(fromBrowser_, buffer, sizeof buffer);
            if (got <= 0) {
                return "";
            }
            pending_.append(buffer, static_cast<size_t>(got));
        }
    }

private:
    int Send(const std::string& method, const std::string& params, const std::string& session)
    {
        const int id = nextId_++;
        std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
        if (!session.empty()) {
            message += ",\"sessionId\":\"" + session + "\"";
        }
        message += "}";
        message.push_back('\0');
        for (size_t sent = 0; sent < message.size();) {
            const ssize_t wrote = write(toBrowser_, message.data() + sent, message.size() - sent);
            if (wrote <= 0) {
                break;
            }
            sent += static_cast<size_t>(wrote);
        }
        return id;
    }

    pid_t pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    int nextId_ = 1;
    std::string pending_;
};

// Runs in the page once it has loaded.  Gives one line without quotes:
// how many animations there are, how many show a loaded frame, how many of
// those with more than one frame moved on to another frame within a few
// hundred milliseconds (or a few seconds on a busy machine), and how many
// large views showed a loaded first frame with its name under it.
constexpr const char* kPageCheck = R"((async () => {
  const sleep = ms => new Promise(done => setTimeout(done, ms));
  if (document.readyState !== "complete") await new Promise(done => addEventListener("load", done));
  const figures = Array.from(document.querySelectorAll(".anim"));
  const images = figures.map(figure => figure.querySelector(".stage img"));
  const loaded = () => images.filter(img => img && img.complete && img.naturalWidth > 0).length;
  for (let i = 0; i < 200 && loaded() < figures.length; ++i) await sleep(50);
  const shown = loaded();
  const moving = figures.filter(figure => figure.dataset.frames.includes(" ")).length;
  const before = images.map(img => img.src);
  await sleep(400);
  const changed = () => images.filter((img, i) => img.src !== before[i]).length;
  for (let i = 0; i < 100 && changed() < moving; ++i) await sleep(50);
  const moved = changed();
  let opened = 0;
  for (const figure of figures) {
    figure.querySelector(".stage").click();
    const strip = document.querySelectorAll("#large .strip img");
    const first = strip[0];
    await first.decode().catch(() => {});
    const name = figure.querySelector(".name").textContent;
    if (document.getElementById("large").open && strip.length === figure.dataset.frames.split(" ").length &&
        first.naturalWidth > 0 && first.nextSibling.textContent.endsWith(name)) ++opened;
    document.getElementById("large-close").click();
  }
  return `animations ${figures.length} shown ${shown} moving ${moving} moved ${moved} opened ${opened}`;
})())";

std::string JsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace

TEST(PreviewInChromium, EveryAnimationOfTheDemoLoadsAndRuns)
{
    if (access(kChromium, X_OK) != 0) {
        GTEST_SKIP() << "Chromium is not installed: install the Debian package chromium to run this test";
    }
    TempDir demo;
    ASSERT_NO_FATAL_FAILURE(MakeDemo(demo));
    TempDir profile;
    Browser browser(profile.path());

    const std::string target = StringField(browser.Call("Target.createTarget", "{\"url\":\"about:blank\"}", ""), "targetId");
    ASSERT_FALSE(target.empty()) << "Chromium did not start";
    const std::string session = StringField(
        browser.Call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}", ""), "sessionId");
    ASSERT_FALSE(session.empty());
    const std::string url = "file://" + demo.File("preview.html");
    ASSERT_NE(browser.Call("Page.navigate", "{\"url\":" + JsonString(url) + "}", session), "");

    std::string report;
    // The check may start in the blank page the navigation replaces; then it runs again.
    for (int attempt = 0; attempt < 5 && report.empty(); ++attempt) {
        const std::string answer = browser.Call(
            "Runtime.evaluate",
            "{\"expression\":" + JsonString(kPageCheck) + ",\"awaitPromise\":true,\"returnByValue\":true}", session);
        report = answer.find("\"exceptionDetails\"") == std::string::npos ? StringField(answer, "value") : "";
        if (report.empty()) {
            usleep(200000);
        }
    }
    // The demo has 6 animations, 5 of them with more than one frame.
    EXPECT_EQ(report, "animations 6 shown 6 moving 5 moved 5 opened 6");

    const std::string shot = DecodeBase64(
        StringField(browser.Call("Page.captureScreenshot", "{\"format\":\"png\"}", session), "data"));
    ASSERT_TRUE(shot.starts_with("\x89PNG\r\n\x1a\n")) << "no screenshot";
    WriteFileText("preview_in_chromium.png", shot);
}
