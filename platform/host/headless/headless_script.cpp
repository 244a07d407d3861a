// Reads the headless host's plain-text script (format: README.md beside this file).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dinput/key_codes.h"
#include "platform/host/box_buttons.h"
#include "platform/host/headless/headless_host.h"

namespace host {
namespace {

// Any run of white space separates words and there is no quoting, so a path with a space in it
// becomes two words and fails the command's count check.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

// Takes an optional sign and then decimal or 0x digits: "-0x10" gives -16. Returns none for
// anything else, without throwing; Number turns that into a message.
std::optional<int64_t> ParseNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // More than two characters, so there is a digit after the prefix. A bare "0x" stays decimal
    // and is refused below for its leftover x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole word must be used up, so "12ms" is refused, as is a sign with nothing behind it.
    // The magnitude is held to 32 bits, so the negation below can't overflow.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    const int64_t signedValue = static_cast<int64_t>(value);
    return negative ? -signedValue : signedValue;
}

// Thrown inside the parser only, to carry a message to the line loop.
struct ScriptFault {
    std::string message;
};

// Collects the script into config, one ReadLine per line. A faulty line leaves by throwing
// ScriptFault, possibly with part of its values already stored, so config is only fit for use when
// no line has thrown. Commands that set a value replace the earlier one, while answers, events,
// faults, losses, quirks and captures add up.
class ScriptReader {
  public:
    HeadlessConfig config;

    // Needs at least one word, since the first is read without a check; the line loop skips empty
    // lines for this reason.
    void ReadLine(const std::vector<std::string>& words) {
        const std::string& command = words[0];
        if (command == "desktop") {
            config.desktop = ReadMode(words);
        } else if (command == "mode") {
            // The first "mode" line drops the default modes and later ones add to the list, so a
            // script that names modes gets just its own.
            if (!modesGiven) {
                config.displayModes.clear();
                modesGiven = true;
            }
            config.displayModes.push_back(ReadMode(words));
        } else if (command == "clock") {
            Expect(words, 2, 3);
            config.counterFrequency = Number(words[1], 1000, 1'000'000'000'000);
            // Leaving the step out sets it back to 1, even after an earlier "clock" line gave
            // another.
            config.ticksPerRead = words.size() > 2 ? Number(words[2], 0, 1'000'000) : 1;
        } else if (command == "wall-clock") {
            Expect(words, 2, 2);
            config.wallClockStart = Number(words[1], 0, 4'000'000'000);
        } else if (command == "answer") {
            Expect(words, 2, 1000);
            for (size_t i = 1; i < words.size(); ++i) {
                config.boxAnswers.push_back(Answer(words[i]));
            }
        } else if (command == "answer-rest") {
            Expect(words, 2, 2);
            // Due from the start of the run. As the last due rule in the list wins, a plain
            // "answer-rest" placed below a timed one overrides it for the whole run.
            config.standingAnswers.push_back({Trigger{Trigger::Kind::AtMilliseconds, 0}, Answer(words[1])});
        } else if (command == "box-log") {
            Expect(words, 2, 2);
            config.boxLogPath = words[1];
        } else if (command == "capture-dir") {
            Expect(words, 2, 2);
            config.captureDirectory = words[1];
        } else if (command == "capture") {
            ReadCapture(words);
        } else if (command == "audio-wav") {
            Expect(words, 2, 2);
            config.audioWavPath = words[1];
        } else if (command == "audio-discard") {
            Expect(words, 1, 1);
            config.keepAudio = false;
        } else if (command == "memory-log") {
            Expect(words, 2, 2);
            config.memoryLogPath = words[1];
        } else if (command == "fail") {
            ReadFault(words);
        } else if (command == "lose") {
            Expect(words, 4, 4);
            // The kind is stored as written, with no check against known names; it takes effect
            // only if TakeScheduledLoss is asked for the same word.
            config.losses.push_back({words[1], ReadTrigger(words[2], words[3])});
        } else if (command == "quirk") {
            Expect(words, 2, 2);
            config.quirks.insert(words[1]);
        } else if (command == "d3d-devices") {
            ReadDeviceTypes(words);
        } else if (command == "d3d-zbuffers") {
            ReadZBufferDepths(words);
        } else if (command == "d3d-texture-caps") {
            ReadTextureCaps(words);
        } else if (command == "d3d-texture-size") {
            Expect(words, 3, 3);
            // The minimum is read first because it is the lower bound for the maximum:
            // "d3d-texture-size 64 32" is refused.
            config.direct3D.minTextureSize = static_cast<int>(Number(words[1], 1, 65536));
            config.direct3D.maxTextureSize =
                static_cast<int>(Number(words[2], config.direct3D.minTextureSize, 65536));
        } else if (command == "at" || command == "frame") {
            // The longest event is "mouse-move X Y DX DY"; each event checks its own values.
            Expect(words, 3, 7);
            // The command word itself is the trigger's kind, which lets ReadTrigger serve these
            // lines and "lose" alike.
            const Trigger when = ReadTrigger(command, words[1]);
            // The command and its value are cut off, so in ReadEvent the event's name is word 0
            // and its values start at 1.
            ReadEvent(when, std::vector<std::string>(words.begin() + 2, words.end()));
        } else {
            throw ScriptFault{"unknown command \"" + command + "\""};
        }
    }

  private:
    bool modesGiven = false;

    // The limits count the command word too, and the message takes it off again: limits of 2 and 3
    // read as "takes 1 to 2 values".
    static void Expect(const std::vector<std::string>& words, size_t least, size_t most) {
        if (words.size() < least || words.size() > most) {
            throw ScriptFault{"\"" + words[0] + "\" takes " + std::to_string(least - 1) +
                              (least == most ? "" : " to " + std::to_string(most - 1)) + " values"};
        }
    }

    // Both ends of the range are allowed. The callers' narrowing casts to int rely on this check
    // having kept the value within int.
    static int64_t Number(const std::string& word, int64_t least, int64_t most) {
        const std::optional<int64_t> value = ParseNumber(word);
        if (!value || *value < least || *value > most) {
            throw ScriptFault{"\"" + word + "\" is not a number from " + std::to_string(least) + " to " +
                              std::to_string(most)};
        }
        return *value;
    }

    static DisplayMode ReadMode(const std::vector<std::string>& words) {
        Expect(words, 4, 5);
        DisplayMode mode;
        mode.width = static_cast<int>(Number(words[1], 1, 16384));
        mode.height = static_cast<int>(Number(words[2], 1, 16384));
        mode.bitsPerPixel = static_cast<int>(Number(words[3], 8, 32));
        // The refresh rate may be left out and is then 60.
        mode.refreshRate = words.size() > 4 ? static_cast<int>(Number(words[4], 0, 1000)) : 60;
        return mode;
    }

    static BoxAnswer Answer(const std::string& word) {
        const std::optional<BoxAnswer> answer = AnswerOfName(word);
        if (!answer) {
            throw ScriptFault{"\"" + word +
                              "\" is not a box answer (Ok, Cancel, Abort, Retry, Ignore, Yes, No)"};
        }
        return *answer;
    }

    void ReadCapture(const std::vector<std::string>& words) {
        Expect(words, 2, 100000);
        // "all" works only as the single value; next to frame numbers it is read as a number and
        // refused.
        if (words.size() == 2 && words[1] == "all") {
            config.captureEveryFrame = true;
            return;
        }
        for (size_t i = 1; i < words.size(); ++i) {
            // Frames count from 1, so 0 is refused. The set makes a repeated number harmless.
            config.captureFrames.insert(static_cast<int>(Number(words[i], 1, 1'000'000'000)));
        }
    }

    void ReadFault(const std::vector<std::string>& words) {
        Expect(words, 4, 5);
        FaultRule rule;
        rule.call = words[1];
        rule.nthCall = static_cast<int>(Number(words[2], 1, 1'000'000'000));
        // The range covers signed and unsigned 32-bit spellings, so a code can be written either
        // way: -1 and 0xFFFFFFFF are both stored as -1.
        rule.code = static_cast<int32_t>(static_cast<uint32_t>(Number(words[3], INT32_MIN, UINT32_MAX)));
        // Left out it means one failing call, and 0 means no end. The two limits of 1,000,000,000
        // also keep nthCall + times within an int when InjectedFailure adds them.
        rule.times = words.size() > 4 ? static_cast<int>(Number(words[4], 0, 1'000'000'000)) : 1;
        config.faults.push_back(rule);
    }

    // "none" alone stands for an empty list.
    static bool IsNone(const std::vector<std::string>& words) {
        // Beside other words "none" gets no special treatment, and the readers below refuse it
        // like any unknown value.
        return words.size() == 2 && words[1] == "none";
    }

    void ReadDeviceTypes(const std::vector<std::string>& words) {
        Expect(words, 2, 100);
        static const char* const kTypes[] = {"RGB", "HAL", "TnLHAL", "MMX", "Null"};
        // Cleared first, so a line states the complete list and replaces both the defaults and an
        // earlier line.
        config.direct3D.deviceTypes.clear();
        if (IsNone(words)) {
            return;
        }
        for (size_t i = 1; i < words.size(); ++i) {
            // The spelling must match exactly, including capitals: "hal" is refused.
            const auto known = std::find(std::begin(kTypes), std::end(kTypes), words[i]);
            if (known == std::end(kTypes)) {
                throw ScriptFault{"\"" + words[i] + "\" is not a device type (RGB, HAL, TnLHAL, MMX, Null)"};
            }
            config.direct3D.deviceTypes.emplace_back(*known);
        }
    }

    void ReadZBufferDepths(const std::vector<std::string>& words) {
        Expect(words, 2, 100);
        config.direct3D.zBufferDepths.clear();
        if (IsNone(words)) {
            return;
        }
        for (size_t i = 1; i < words.size(); ++i) {
            const int64_t bits = Number(words[i], 16, 32);
            // The range check lets values such as 20 through, so the three depths are compared one
            // by one.
            if (bits != 16 && bits != 24 && bits != 32) {
                throw ScriptFault{"\"" + words[i] + "\" is not a z-buffer depth (16, 24, 32)"};
            }
            config.direct3D.zBufferDepths.push_back(static_cast<int>(bits));
        }
    }

    void ReadTextureCaps(const std::vector<std::string>& words) {
        Expect(words, 2, 3);
        // Both caps start at off, so a line gives the full set: "squareonly" alone also turns the
        // power-of-two rule off.
        config.direct3D.texturesPowerOfTwo = false;
        config.direct3D.texturesSquareOnly = false;
        if (IsNone(words)) {
            return;
        }
        for (size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "pow2") {
                config.direct3D.texturesPowerOfTwo = true;
            } else if (words[i] == "squareonly") {
                config.direct3D.texturesSquareOnly = true;
            } else {
                throw ScriptFault{"\"" + words[i] + "\" is not a texture cap (pow2, squareonly, none)"};
            }
        }
    }

    static Trigger ReadTrigger(const std::string& kind, const std::string& value) {
        if (kind == "at") {
            return {Trigger::Kind::AtMilliseconds, Number(value, 0, INT64_C(1) << 40)};
        }
        if (kind == "frame") {
            return {Trigger::Kind::AtFrame, Number(value, 0, 1'000'000'000)};
        }
        throw ScriptFault{"expected \"at <milliseconds>\" or \"frame <number>\", not \"" + kind + "\""};
    }

    static int Key(const std::string& word) {
        // Names are tried before numbers, so a key whose name is made of digits is found by name.
        // The numeric range stays inside the host's table of 256 keys.
        if (const std::optional<int> named = dinput_keys::CodeOfKeyName(word)) {
            return *named;
        }
        return static_cast<int>(Number(word, 1, 255));
    }

    static int Button(const std::string& word) {
        static const char* const names[] = {"left", "right", "middle", "x1"};
        // The position in the list is the button number: left is 0, right 1, middle 2 and x1 3.
        // The plain numbers 0 to 3 are accepted as well.
        for (int i = 0; i < 4; ++i) {
            if (word == names[i]) {
                return i;
            }
        }
        return static_cast<int>(Number(word, 0, 3));
    }

    // Events are kept in script order, not by time; the host orders them when it is built and
    // falls back on these positions for events released together.
    void Add(const Trigger& when, const Event& event) { config.events.push_back({when, event}); }

    void ReadEvent(const Trigger& when, const std::vector<std::string>& words) {
        const std::string& name = words[0];
        Event event;
        // Like Expect, but counted from the event's name, so the message speaks of the event and
        // not of the "at" or "frame" before it.
        auto expect = [&](size_t least, size_t most) {
            if (words.size() < least || words.size() > most) {
                throw ScriptFault{"the event \"" + name + "\" takes " + std::to_string(least - 1) +
                                  (least == most ? "" : " to " + std::to_string(most - 1)) + " values"};
            }
        };
        if (name == "answer-rest") {
            expect(2, 2);
            // Becomes a standing answer with this trigger rather than an input event, so nothing
            // reaches the event queue.
            config.standingAnswers.push_back({when, Answer(words[1])});
        } else if (name == "key-down" || name == "key-up" || name == "key") {
            expect(2, 2);
            event.key = Key(words[1]);
            event.type = name == "key-up" ? EventType::KeyUp : EventType::KeyDown;
            Add(when, event);
            // A press and release with one trigger, added in that order. The host releases both in
            // the same step, so the program gets the two events from PollEvent, but IsKeyDown
            // already reads the key as up. To hold a key, use "key-down" and a later "key-up".
            if (name == "key") {
                event.type = EventType::KeyUp;
                Add(when, event);
            }
        } else if (name == "mouse-move") {
            // Three or five words, which a least and a most can't express: four would give dx
            // without dy.
            if (words.size() != 3 && words.size() != 5) {
                throw ScriptFault{"the event \"mouse-move\" takes x y, or x y dx dy"};
            }
            event.type = EventType::MouseMove;
            event.x = static_cast<int>(Number(words[1], -65536, 65536));
            event.y = static_cast<int>(Number(words[2], -65536, 65536));
            // Left out, the movement is worked out by the host from the pointer's last position.
            // Writing "0 0" has the same effect, because the host takes two zeros as not given.
            if (words.size() == 5) {
                event.dx = static_cast<int>(Number(words[3], -65536, 65536));
                event.dy = static_cast<int>(Number(words[4], -65536, 65536));
            }
            Add(when, event);
        } else if (name == "mouse-down" || name == "mouse-up") {
            expect(2, 2);
            event.type = name == "mouse-down" ? EventType::MouseButtonDown : EventType::MouseButtonUp;
            event.button = Button(words[1]);
            Add(when, event);
        } else if (name == "wheel") {
            expect(2, 2);
            event.type = EventType::MouseWheel;
            // The script counts in steps and the event carries 120 for each: "wheel -2" gives
            // -240.
            event.wheel = static_cast<int>(Number(words[1], -1000, 1000)) * 120;
            Add(when, event);
        } else if (name == "move" || name == "resize") {
            expect(3, 3);
            event.type = name == "move" ? EventType::Moved : EventType::Resized;
            // A window position may be negative, a size may not.
            const int first = static_cast<int>(Number(words[1], name == "move" ? -65536 : 0, 65536));
            const int second = static_cast<int>(Number(words[2], name == "move" ? -65536 : 0, 65536));
            (name == "move" ? event.x : event.width) = first;
            (name == "move" ? event.y : event.height) = second;
            Add(when, event);
        } else {
            // What remains are events without values. The count is checked before the name, so an
            // unknown event with a value, such as "jump 5", is reported for its number of values
            // and not as unknown.
            expect(1, 1);
            static const std::pair<const char*, EventType> plain[] = {
                {"focus-lost", EventType::FocusLost}, {"focus-gained", EventType::FocusGained},
                {"minimize", EventType::Minimized},   {"restore", EventType::Restored},
                {"close", EventType::CloseRequested}, {"expose", EventType::Exposed}};
            for (const auto& [word, type] : plain) {
                if (name == word) {
                    event.type = type;
                    Add(when, event);
                    return;
                }
            }
            throw ScriptFault{"unknown event \"" + name + "\""};
        }
    }
};

}  // namespace

// Stops at the first faulty line and returns none, so a partly read configuration does not get
// out. On success error is left as it was, so callers should test the result and not the text.
std::optional<HeadlessConfig> ParseHeadlessScript(std::string_view text, std::string& error) {
    ScriptReader reader;
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number in a message is the
        // line's place in the text.
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            // A # starts a comment anywhere in the line, even inside a word, so a path that
            // contains one is cut short there.
            line.erase(hash);
        }
        // The carriage return that a Windows line ending leaves behind counts as white space and
        // disappears here.
        const std::vector<std::string> words = SplitWords(line);
        if (words.empty()) {
            continue;
        }
        try {
            reader.ReadLine(words);
        } catch (const ScriptFault& fault) {
            error = "line " + std::to_string(lineNumber) + ": " + fault.message;
            return std::nullopt;
        }
    }
    return reader.config;
}

std::optional<HeadlessConfig> LoadHeadlessScript(const std::string& path, std::string& error) {
    std::error_code ignored;
    // With the error code passed, a missing path gives false instead of an exception and is
    // reported by the failed open below.
    if (std::filesystem::is_directory(path, ignored)) {
        // A folder opens as a stream on Linux and reads as an empty script: say what it is instead.
        error = "the script " + path + " is a folder, not a file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the script " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file gives an empty text, which parses to the default configuration and not to a
    // fault.
    text << in.rdbuf();
    std::optional<HeadlessConfig> config = ParseHeadlessScript(text.str(), error);
    if (!config) {
        error = path + ": " + error;
    }
    return config;
}

}  // namespace host
