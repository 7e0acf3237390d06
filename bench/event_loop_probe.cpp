// Watches a running window program from outside, for bench/windows_bench.sh:
//   event_loop_probe WINDOW PID
// For each line "start" on its standard input it times one step, from then until the program
// is idle again, and prints "WALL_US LONGEST_US CPU_US": the wall time to idle, the longest time
// the program's thread stayed away from its event loop, and the processor time the step took.
// The longest time away is the longest a _NET_WM_PING sent to WINDOW (an X window id) every few
// milliseconds while the program works waited for its answer, which the toolkit gives from its
// event loop; the processor time is read from /proc. What the answers cost the program, measured
// while it is idle at the start, is taken out of the processor time. "quit" ends it; it prints
// "ready" once it has measured that cost, and "unsettled" for a step that never became idle.

#include <dirent.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPingInterval = std::chrono::milliseconds(4);
constexpr auto kSample = std::chrono::milliseconds(5);
// Idle: the program has used at least kBusy since the step began, then less than kQuiet in
// kQuietSpell, as the script's own test for idle.
constexpr std::int64_t kBusyUs = 500;
constexpr std::int64_t kQuietUs = 200;
constexpr auto kQuietSpell = std::chrono::milliseconds(100);
constexpr auto kGiveUp = std::chrono::seconds(60);
// Pings stop after kIdleSamples samples of under kIdleSampleUs each (beside the pings' own
// cost), and start again at a sample of kBusySampleUs or more.
constexpr std::int64_t kIdleSampleUs = 40;
constexpr int kIdleSamples = 4;
constexpr std::int64_t kBusySampleUs = 100;
// A sample in which the program used more than this beside the answers is work of the step;
// less (a key's release, a cursor's blink) is not counted into its wall time.
constexpr std::int64_t kWorkSampleUs = 150;
// An answer later than this says the thread was away from its loop: busy, or blocked (a flush
// to the disk) while the processor time stands still.
constexpr std::int64_t kLateUs = 10000;
// An answer to a ping costs the program at least this much, whatever the calibration says.
constexpr double kLeastAnswerCostUs = 75.0;

std::int64_t Micros(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

// Processor time of all the process's threads so far, in microseconds; a thread that has ended
// (a file dialog's helper) still counts with its last figure, so the total never goes down.
std::int64_t CpuOf(int pid) {
    static std::map<std::string, std::int64_t> threads;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return -1;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = tasks + "/" + entry->d_name + "/schedstat";
        if (FILE* f = std::fopen(path.c_str(), "r")) {
            unsigned long long ns = 0;
            if (std::fscanf(f, "%llu", &ns) == 1) threads[path] = static_cast<std::int64_t>(ns);
            std::fclose(f);
        }
    }
    closedir(dir);
    std::int64_t total = 0;
    for (const auto& [path, ns] : threads) total += ns;
    return total / 1000;
}

xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

class Probe {
  public:
    Probe(xcb_connection_t* x, xcb_window_t window, int pid) : x_(x), window_(window), pid_(pid) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        // The answers go to the root window, to those that watch its structure (as Qt sends
        // them) or redirect its children (the window manager).
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x, root_, XCB_CW_EVENT_MASK, &mask);
        protocols_ = Atom(x, "WM_PROTOCOLS");
        ping_ = Atom(x, "_NET_WM_PING");
        xcb_flush(x);
    }

    // Pings and reads answers until the deadline; keeps the longest wait seen.
    void RunUntil(Clock::time_point deadline) {
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (pinging_ && !outstanding_ && now >= nextPing_) Send(now);
            Clock::time_point wake = deadline;
            if (pinging_ && !outstanding_) wake = std::min(wake, nextPing_);
            if (now >= deadline) return;
            pollfd fd{xcb_get_file_descriptor(x_), POLLIN, 0};
            const auto ms = std::max<std::int64_t>(0, Micros(wake - now) / 1000);
            poll(&fd, 1, static_cast<int>(ms));
            while (xcb_generic_event_t* event = xcb_poll_for_event(x_)) {
                Take(event);
                std::free(event);
            }
            if (xcb_connection_has_error(x_) != 0) {
                std::fprintf(stderr, "event_loop_probe: the X connection failed\n");
                std::exit(1);
            }
        }
    }

    // The longest wait since the last reset, counting a ping still unanswered.
    std::int64_t LongestUs(Clock::time_point now) const {
        std::int64_t longest = longestUs_;
        if (outstanding_) longest = std::max(longest, Micros(now - sentAt_));
        return longest;
    }
    void ResetLongest() { longestUs_ = 0; }
    // Pings go out only while asked for; one already out is still waited for.
    void SetPinging(bool pinging) { pinging_ = pinging; }
    bool Quiet() const { return !pinging_ && !outstanding_; }
    // One ping now, whether pings go out or not, unless one is out.
    void PingOnce() {
        if (!outstanding_) Send(Clock::now());
    }
    bool Outstanding() const { return outstanding_; }
    // How many answers came late (the thread was away from its loop, busy or blocked).
    std::int64_t LateAnswers() const { return late_; }
    std::int64_t Answered() const { return answered_; }
    int pid() const { return pid_; }

  private:
    void Send(Clock::time_point now) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window_;
        event.type = protocols_;
        event.data.data32[0] = ping_;
        event.data.data32[1] = ++serial_;
        event.data.data32[2] = window_;
        xcb_send_event(x_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<char*>(&event));
        xcb_flush(x_);
        outstanding_ = true;
        sentAt_ = now;
    }

    void Take(const xcb_generic_event_t* event) {
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return;
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (message->window != root_ || message->data.data32[0] != ping_ ||
            message->data.data32[1] != serial_ || !outstanding_)
            return;
        const Clock::time_point now = Clock::now();
        const std::int64_t waited = Micros(now - sentAt_);
        longestUs_ = std::max(longestUs_, waited);
        if (waited >= kLateUs) ++late_;
        outstanding_ = false;
        ++answered_;
        nextPing_ = now + kPingInterval;
    }

    xcb_connection_t* x_;
    xcb_window_t window_;
    xcb_window_t root_ = 0;
    int pid_;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t ping_ = XCB_ATOM_NONE;
    std::uint32_t serial_ = 0;
    bool pinging_ = true;
    bool outstanding_ = false;
    Clock::time_point sentAt_;
    Clock::time_point nextPing_;
    std::int64_t longestUs_ = 0;
    std::int64_t answered_ = 0;
    std::int64_t late_ = 0;
};

struct Sample {
    Clock::time_point at;
    std::int64_t cpu;
    std::int64_t answered;
    std::int64_t longest;
    bool quiet;  // no ping out since the sample before
};

// What the answers to pings cost the program: its processor time over a second of pinging
// while it is idle, by answer.
double CostOfAnAnswer(Probe& probe) {
    probe.SetPinging(true);
    probe.RunUntil(Clock::now() + std::chrono::milliseconds(200));
    const std::int64_t cpu = CpuOf(probe.pid());
    const std::int64_t answered = probe.Answered();
    probe.RunUntil(Clock::now() + std::chrono::seconds(1));
    const std::int64_t n = probe.Answered() - answered;
    probe.SetPinging(false);
    return n > 0 ? static_cast<double>(CpuOf(probe.pid()) - cpu) / static_cast<double>(n) : 0.0;
}

// Times one step; false when the program did not become idle. Pings go out while the program
// works, and stop once it has used next to nothing beside their answers for a few samples, so
// that the test for idle sees the program alone: less than kQuiet in kQuietSpell (the script's
// own test), and then a ping answered at once, so that a thread blocked in a flush is not taken
// for idle. Work seen again, or a late answer, starts them again. The step ends at the last
// sample of work or late answer.
bool Step(Probe& probe, double answerCost) {
    const Clock::time_point start = Clock::now();
    const std::int64_t cpu0 = CpuOf(probe.pid());
    const std::int64_t answered0 = probe.Answered();
    probe.ResetLongest();
    probe.SetPinging(true);
    const double allowance = std::max(2 * answerCost, kLeastAnswerCostUs);
    const auto own = [&](const Sample& s) {
        return s.cpu - cpu0 -
               static_cast<std::int64_t>(answerCost * static_cast<double>(s.answered - answered0));
    };
    std::deque<Sample> samples{{start, cpu0, answered0, 0, false}};
    int idleSamples = 0;
    Sample lastBusy = samples.front();
    std::int64_t late = probe.LateAnswers();
    for (Clock::time_point next = start + kSample; next - start < kGiveUp; next += kSample) {
        const bool quietBefore = probe.Quiet();
        probe.RunUntil(next);
        const Clock::time_point now = Clock::now();
        const std::int64_t cpu = CpuOf(probe.pid());
        if (cpu < 0) return false;
        samples.push_back(
            {now, cpu, probe.Answered(), probe.LongestUs(now), quietBefore && probe.Quiet()});
        const Sample& last = samples.back();
        const Sample& before = samples[samples.size() - 2];
        const double expected =
            kIdleSampleUs + allowance * static_cast<double>(last.answered - before.answered);
        const auto used = static_cast<double>(last.cpu - before.cpu);
        const bool lateAnswer = probe.LateAnswers() != late;
        late = probe.LateAnswers();
        idleSamples = used < expected ? idleSamples + 1 : 0;
        if (used >= expected - kIdleSampleUs + kWorkSampleUs || lateAnswer) lastBusy = last;
        if (idleSamples >= kIdleSamples) probe.SetPinging(false);
        if (used >= expected + kBusySampleUs || lateAnswer) {
            probe.SetPinging(true);
            idleSamples = 0;
        }
        if (own(last) < kBusyUs) continue;
        // The earliest sample at least a quiet spell before the last, every sample since
        // taken with no ping out.
        std::size_t first = samples.size() - 1;
        while (first > 0 && samples[first].quiet && last.at - samples[first - 1].at <= kQuietSpell)
            --first;
        if (!samples[first].quiet || last.at - samples[first - 1].at < kQuietSpell) continue;
        if (last.cpu - samples[first - 1].cpu >= kQuietUs) continue;
        // The loop must answer at once: otherwise the answer, when it comes, is late, and the
        // quiet spell begins anew after it.
        probe.PingOnce();
        probe.RunUntil(Clock::now() + std::chrono::microseconds(kLateUs));
        if (probe.Outstanding()) continue;
        std::printf("%lld %lld %lld\n", static_cast<long long>(Micros(lastBusy.at - start)),
                    static_cast<long long>(probe.LongestUs(Clock::now())),
                    static_cast<long long>(own(lastBusy)));
        std::fflush(stdout);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: event_loop_probe WINDOW PID\n");
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x) != 0) {
        std::fprintf(stderr, "event_loop_probe: cannot open the display\n");
        return 1;
    }
    Probe probe(x, static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0)),
                std::atoi(argv[2]));
    const double answerCost = CostOfAnAnswer(probe);
    std::printf("ready %.1f\n", answerCost);
    std::fflush(stdout);

    std::string line;
    for (;;) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        while (poll(&in, 1, 0) == 0) probe.RunUntil(Clock::now() + kPingInterval);
        probe.SetPinging(false);
        char buffer[64];
        if (fgets(buffer, sizeof buffer, stdin) == nullptr) return 0;
        line = buffer;
        if (line.rfind("quit", 0) == 0) return 0;
        if (line.rfind("start", 0) == 0 && !Step(probe, answerCost)) {
            std::printf("unsettled\n");
            std::fflush(stdout);
        }
    }
}
