/*
 * Starts a browser as a child process joined by two pipes and drives it with JSON messages ended
 * by a NUL. A tab builds the parameters and hands them to Browser::Call, which sends them through
 * Send and then reads into pending_ until the answer with the same id turns up, dropping other
 * messages on the way. The tab's constructor has to obtain a session id first, since its later
 * commands carry it. Failures come back as empty strings, not as exceptions or messages.
 */
#include "support/chromium.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// The limit for one Call as a whole, however many reads it takes.
constexpr int kCallSeconds = 30;

// The text of a string field `"key":"..."` in a DevTools message (the fields
// read here hold no escaped characters); "" when there is none.
std::string StringField(const std::string& message, const std::string& key)
{
    // The pattern ends in an opening quote, so a number or an object under the key is not found.
    // The first match counts, at whatever depth it lies.
    const std::string start = "\"" + key + "\":\"";
    const size_t at = message.find(start);
    if (at == std::string::npos) {
        return "";
    }
    const size_t from = at + start.size();
    const size_t end = message.find('"', from);
    return end == std::string::npos ? "" : message.substr(from, end - from);
}

// Collects 6 bits per character and takes a byte as soon as 8 are there. "TW" gives 19 << 6 | 22 =
// 1238, 12 bits; 1238 >> 4 = 77 is 'M', and 4 bits stay for the next byte.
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
        // Bits already used are shifted out at the top; at most 6 are still waiting here, so none
        // of those is lost.
        bits = bits << 6 | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>(bits >> count & 0xff));
        }
    }
    return bytes;
}

// `text` as a JSON string, as DevTools reads its parameters.
std::string JsonString(const std::string& text)
{
    // With the replace handler, bytes that are not UTF-8 become U+FFFD; the default handler would
    // throw.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Browser::Browser(const std::string& profileDir)
{
    // Writing to a browser that has ended then fails with an error that Send can see, where the
    // signal would end the whole test program.
    signal(SIGPIPE, SIG_IGN);
    int commands[2];
    int answers[2];
    // Close-on-exec keeps the browser from inheriting the test's own pipe ends, which would hide
    // the end of file from either side. On failure pid_ and both descriptors stay -1, and the
    // destructor has nothing to do.
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) {
        return;
    }
    const std::vector<std::string> args = {
        kChromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        // Screen pixels are CSS pixels and colours are sRGB as written,
        // so that screenshots can be compared with the frames.
        "--force-device-scale-factor=1", "--force-color-profile=srgb", "--hide-scrollbars",
        "--user-data-dir=" + profileDir, "--remote-debugging-pipe", "--window-size=1100,700", "about:blank"};
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which has to stay unchanged until execv.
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
        // Copies from 10 up keep clear of 3 and 4: if answers[1] were 3, dup2(in, 3) would close
        // it before it was copied. They also lack close-on-exec, as do the results of dup2.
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
        // Reached when execv fails; _exit leaves out the exit handlers copied from the test
        // program.
        _exit(127);
    }
    // The browser's ends are closed here so that read() reports end of file once the browser is
    // gone, instead of waiting for the deadline.
    close(commands[0]);
    close(answers[1]);
    toBrowser_ = commands[1];
    fromBrowser_ = answers[0];
}

Browser::~Browser()
{
    if (pid_ > 0) {
        Send("Browser.close", "{}", "");
        // A browser that does not close within a few seconds is ended.
        for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
            usleep(100000);
        }
        // The negative number signals the whole process group, which also reaches helpers that
        // outlived a browser that closed by itself.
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

std::string Browser::Call(const std::string& method, const std::string& params, const std::string& session)
{
    const int id = Send(method, params, session);
    // The comma keeps id 1 from matching the answer to id 12. The match relies on the browser
    // writing the id first.
    const std::string answerStart = "{\"id\":" + std::to_string(id) + ",";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kCallSeconds);
    for (;;) {
        // One read may bring several messages or part of one; what is left over stays in pending_,
        // even for the next Call.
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
        // The time left is tested first because a negative timeout would make poll wait without
        // limit.
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return "";
        }
        char buffer[65536];
        const ssize_t got = read(fromBrowser_, buffer, sizeof buffer);
        // 0 means that the browser closed its end, a negative number that reading failed.
        if (got <= 0) {
            return "";
        }
        pending_.append(buffer, static_cast<size_t>(got));
    }
}

// `params` must be JSON text already, and `method` and `session` are put in unescaped. The id is
// returned even when writing fails; Call then finds no answer.
int Browser::Send(const std::string& method, const std::string& params, const std::string& session)
{
    const int id = nextId_++;
    std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
    if (!session.empty()) {
        message += ",\"sessionId\":\"" + session + "\"";
    }
    message += "}";
    message.push_back('\0');
    // A pipe may take just part of a long message, so writing goes on from where it stopped.
    for (size_t sent = 0; sent < message.size();) {
        const ssize_t wrote = write(toBrowser_, message.data() + sent, message.size() - sent);
        if (wrote <= 0) {
            break;
        }
        sent += static_cast<size_t>(wrote);
    }
    return id;
}

// Creates a blank target, then attaches to it for a session id. If either step fails, session_
// stays empty and Started() is false. The browser must outlive the tab.
Tab::Tab(Browser* browser) : browser_(browser)
{
    const std::string target =
        StringField(browser_->Call("Target.createTarget", "{\"url\":\"about:blank\"}", ""), "targetId");
    if (!target.empty()) {
        session_ = StringField(
            browser_->Call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}", ""),
            "sessionId");
    }
}

bool Tab::Open(const std::string& path)
{
    // Any answer counts as success, one that reports an error too, and the page may still be
    // loading.
    return browser_->Call("Page.navigate", "{\"url\":" + JsonString("file://" + path) + "}", session_) != "";
}

std::string Tab::Evaluate(const std::string& expression)
{
    std::string value;
    // An empty result is tried again after 0.2 s, so an expression with side effects may run up to
    // five times.
    for (int attempt = 0; attempt < 5 && value.empty(); ++attempt) {
        const std::string answer = browser_->Call(
            "Runtime.evaluate",
            "{\"expression\":" + JsonString(expression) + ",\"awaitPromise\":true,\"returnByValue\":true}",
            session_);
        // A thrown string also stands under "value", so exceptions are sorted out before the field
        // is read.
        value = answer.find("\"exceptionDetails\"") == std::string::npos ? StringField(answer, "value") : "";
        if (value.empty()) {
            usleep(200000);
        }
    }
    return value;
}

std::string Tab::Screenshot()
{
    return DecodeBase64(
        StringField(browser_->Call("Page.captureScreenshot", "{\"format\":\"png\"}", session_), "data"));
}
