#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/framebuffer.h"
#include "machine/mouse_driver.h"
#include "machine/registers.h"
#include "os/quit_signals.h"
#include "output/recorder.h"
#include "output/tracer.h"

namespace orb {

struct CpuidResult {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Broken-down local time, as the run time's localtime gives it.
struct LocalTime {
    int sec = 0, min = 0, hour = 0;
    int mday = 1; // 1-31
    int mon = 0;  // 0 = January
    int year = 0; // years since 1900
    int wday = 0; // 0 = Sunday
};

// The instruction that the clock measurement times, twenty times in a row.
enum class TimedInstruction { SignedDivide16, BitScan32 };

// Thrown by a wait or a key read when the run has to end in order: the window was closed, the
// --quit-after time has come, a described machine has no more input to give, a signal asked for
// the end, or the trace can no longer be written. `main` catches
// it and ends the program as the program itself would (graphics closed, start drive restored).
struct QuitRequested {
    int status = 0;
};

// The rate at which the PC's timer channels count, in Hz.
inline constexpr uint32_t kTimerHz = 1193180;
// Flag bits that only a 80486 or later can change: alignment check (bit 18) and identification
// (bit 21).
inline constexpr uint32_t kAlignmentCheck = 0x40000;
inline constexpr uint32_t kIdentification = 0x200000;
// The longest time a run can be given (--quit-after), about 31 years: small enough that no sum of
// such times, nor their count in nanoseconds on the host, can overflow.
inline constexpr uint64_t kMaxTimeMs = 1'000'000'000'000;
// The latest time a machine file can script (a key, a mouse state, a drive's state): one hour.
// A headless described run ends a minute after its last scripted input, so a run that its file
// alone ends lasts at most 61 minutes of virtual time (well under a second, some 15 MB of trace);
// --quit-after can ask for more.
inline constexpr uint64_t kMaxScriptMs = 3'600'000;

// Everything the program asks of the PC it runs on: DOS, the BIOS, the mouse driver, the
// multiplex interrupt, ports, the processor's own features and the compiler's run-time helpers.
// Two machines stand behind it: the Linux host and a described (simulated) machine.
class Machine : public ScreenWatcher {
  public:
    Machine() { screen_.watcher = this; }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    virtual ~Machine() = default;

    // ---- software interrupts (int86x). A function nobody serves leaves `regs` as they were.
    virtual void interrupt(int number, Registers& regs) = 0;

    // ---- ports (CMOS 70h/71h, timer 42h/43h, port 61h)
    virtual uint8_t inport(uint16_t port) = 0;
    virtual void outport(uint16_t port, uint8_t value) = 0;

    // ---- the processor
    // Loads the low 16 bits of the flags register with `value` and reads them back: the bits the
    // processor would not take come back as it keeps them. The caller's flags are restored after.
    virtual uint16_t loadFlags16(uint16_t value) = 0;
    virtual uint16_t flags16() = 0;
    // The same with the 32-bit flags (only asked of a processor that passed the 16-bit tests).
    virtual uint32_t loadFlags32(uint32_t value) = 0;
    virtual uint32_t flags32() = 0;
    // The identification instruction (only asked when the identification flag could be flipped).
    virtual CpuidResult cpuid(uint32_t function) = 0;
    // Coprocessor: no-wait initialise; no-wait stores of the status and control words into
    // `word` (without a coprocessor nothing is stored and `word` keeps its value); and the
    // infinity test: load 1, load 0, divide, duplicate, change sign, compare and pop both; true
    // when the compare found them equal (projective infinity, an 80287).
    virtual void fpuInit() = 0;
    virtual void fpuStoreStatus(uint16_t& word) = 0;
    virtual void fpuStoreControl(uint16_t& word) = 0;
    virtual bool fpuInfinitiesEqual() = 0;
    // Runs the 20 timed instructions between starting timer channel 2 and reading it back.
    virtual void runTimedBlock(TimedInstruction instruction) = 0;
    // A host that measures its core clock itself (the Linux machine) answers here in Hz; the
    // measurement then skips the timer. A described machine answers nothing.
    virtual std::optional<uint64_t> measuredClockHz() { return std::nullopt; }
    // A host whose installed memory does not fit the CMOS's 16-bit extended-memory figure (the
    // Linux machine) answers it here in K; the CMOS is then not read. A described machine answers
    // nothing.
    virtual std::optional<uint64_t> wideExtendedMemoryK() { return std::nullopt; }
    // Whether the drive and memory figures can change while the dashboard shows them (other
    // programs run beside this one); the dashboard then asks for them again at every idle pass.
    virtual bool liveFigures() const { return false; }
    // The name of the machine whose figures these are, where it is not this computer (another
    // machine of a fleet), else ""; and whether those figures are the last it gave before it
    // stopped answering.
    virtual std::string machineName() { return {}; }
    virtual bool figuresStale() { return false; }
    // Shows the next (+1) or the previous (-1) machine of a fleet in place of this one; false
    // where there is no other (this computer, a described machine).
    virtual bool stepMachine(int direction) {
        (void)direction;
        return false;
    }
    // The interrupt enable flag (cli, sti) around the timed block. Neither machine holds
    // anything back: the Linux host cannot, and a described machine has no interrupts to hold.
    virtual void disableInterrupts() {}
    virtual void enableInterrupts() {}

    // ---- run-time helpers
    // bioskey: 0 reads a key (waiting for one), 1 tells whether one is waiting (0 none, -1 for a
    // waiting key whose value is 0, else the key), 2 the shift state. Key = scan code << 8 | char.
    int bioskey(int command);
    void delay(unsigned ms);
    void sleep(unsigned seconds);
    int getch();
    virtual int64_t time() = 0; // calendar time, seconds
    virtual LocalTime localtime(int64_t seconds) = 0;
    virtual int getdisk() = 0; // current drive, 0 = A
    virtual void setdisk(int drive) = 0;
    // The console switch: 1 writes console text straight into video memory, 0 through the BIOS.
    // The program's console text goes to standard output either way, so neither machine keeps it.
    virtual void setDirectVideo(int on) { (void)on; }
    virtual void writeStdout(std::string_view text) = 0;
    // The command line as the original run time delivered it: argument 0 a full path that begins
    // with a drive letter ("C:\\ORB.EXE"), then the arguments.
    virtual std::vector<std::string> commandLine() = 0;
    uint32_t& randomState() { return randomState_; } // the run-time generator's state (starts at 1)

    // ---- the screen: the framebuffer the surface draws on, which tells the machine when it is
    // switched to graphics (initgraph) and back (closegraph).
    Framebuffer& screen() { return screen_; }
    const Framebuffer& screen() const { return screen_; }
    void enterGraphics(int width, int height) override;
    void leaveGraphics() override;

    // ---- time, input and the trace
    virtual uint64_t nowMs() const = 0; // milliseconds since the machine started
    // True where the time line should show the current second (the Linux machine): the idle
    // cycle then draws it again whenever the second changes during its waits. A described
    // machine draws it once a pass, as its counted waits did.
    virtual bool timeLineEverySecond() const { return false; }
    // The trace: the machine's lines and the surface's, stamped with the machine's time.
    Tracer& tracer() { return tracer_; }
    void setRecorder(Recorder* recorder) { tracer_.attach(recorder); }
    bool tracing() const { return tracer_.on(); }
    void trace(std::string_view line) { tracer_.write(line); }
    // How many milliseconds of waiting from now on are sure to bring nothing new to a poll: no
    // input taken in, the same calendar second, no frame to show, no end of the run. The idle
    // cycle passes such a stretch of its polls as one wait. A machine whose calls are traced (a
    // described machine, a traced run) answers 0: every poll is made.
    virtual uint64_t quietMs() { return 0; }
    // Keeps the frame as drawn on the screen for about `ms` of real time, taking input, before
    // the program draws over it: a text a PC showed while it went on working. A key ends it
    // early. A described machine, whose pace is its waits, does nothing and records nothing.
    virtual void holdFrame(unsigned ms) { (void)ms; }
    // What was drawn since the last frame shown is of now: figures measured now, under a time
    // line of the current second (the idle dashboard's pass, drawn again for changed figures). A
    // machine whose clock runs ahead of real time may show it at the program's next wait instead of
    // when real time reaches the clock, as long as the wall clock still shows that second. A
    // described machine, whose pace is its waits, does nothing and records nothing.
    virtual void drawnNow() {}
    // Ends the run in order (QuitRequested) at the first wait at or after `ms`.
    void setQuitAfter(uint64_t ms) { quitAfter_ = ms; }
    std::optional<uint64_t> quitAfter() const { return quitAfter_; }
    // The BIOS keyboard buffer, filled by the machine from its input.
    void pushKey(uint16_t key) { keys_.push_back(key); }
    MouseDriver& mouse() { return mouse_; }

  protected:
    // Let `ms` milliseconds pass: sleep (Linux) or advance virtual time (described), take in
    // input, present a changed frame. Throws QuitRequested when the run must end.
    virtual void wait(uint64_t ms) = 0;
    // Take in pending input without waiting.
    virtual void pollInput() {}
    // Block until a key is in the buffer. Throws QuitRequested when none can ever come.
    virtual void waitForKey() = 0;
    // A key is in the BIOS keyboard buffer.
    bool keyPending() const { return !keys_.empty(); }
    // Throws QuitRequested if a signal asked for the end, the trace was lost, or the
    // --quit-after time has come.
    void checkQuitAfter() const {
        checkInterrupted();
        if (quitAfter_ && nowMs() >= *quitAfter_) throw QuitRequested{0};
    }
    // The same for a signal or a lost trace only (a key poll, which must not end a run early).
    void checkInterrupted() const {
        if (int signal = quitSignal()) throw QuitRequested{quitSignalStatus(signal)};
        if (tracer_.on() && tracer_.recorder()->failed()) throw QuitRequested{1};
    }
    // The machine is about to block for about `ms` (real time): trace lines held back should
    // reach their reader first.
    void traceBeforeBlocking(uint64_t ms) {
        if (tracer_.on()) tracer_.recorder()->beforeBlocking(ms);
    }

    Framebuffer screen_;
    MouseDriver mouse_;

  private:
    uint16_t nextKey(); // the next key from the buffer, waiting for one

    std::deque<uint16_t> keys_;
    Tracer tracer_{[this] { return nowMs(); }};
    std::optional<uint64_t> quitAfter_;
    uint32_t randomState_ = 1;
};

} // namespace orb
