// A stand-in for a coding agent's terminal interface, built as `claude` and `codex`: it draws the
// input prompt, a question menu or a permission menu, and reacts to the arrows, Tab, Enter,
// Escape and typed text. Every key it receives goes to the --log file, one token per line.
//
//   claude|codex --screen prompt|question|permission [--options A|B] [--log FILE]
//                [--normal] [--echo-limit N] [--prefilled TEXT] [--auto-notes] [--recommend K]
//                [--no-free-line]

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Filled once by main from the command line and only read afterwards. The number defaults mean
// "off": an echoLimit of -1 cuts nothing and a recommend of -1 tags no option. recommend counts
// from 0 while the menu counts from 1, so --recommend 0 tags the line drawn as "1.".
struct Options {
    bool claude = true;
    std::string screen = "prompt";
    std::vector<std::string> options;
    std::string logPath;
    bool normal = false;
    long echoLimit = -1;
    std::string prefilled;
    bool autoNotes = false;
    int recommend = -1;
    bool noFreeLine = false;
};

// Everything the keys change. One typed buffer serves the prompt, Claude's free line, Codex's
// notes and the permission amendment, because a run shows a single screen; highlight, notesOpen
// and amending decide whether new text goes into it.
struct State {
    int highlight = 1; // 1-based
    std::string typed; // prompt text, free line, notes or amendment
    bool freeEdited = false;
    bool notesOpen = false;
    bool amending = false;
    // Set by Enter and drawn as the CHOSEN line in each frame from then on, until another Enter
    // replaces it.
    std::string chosen;
};

Options g;
State s;
std::ofstream logFile;

const char* kClaudeMarker = "\xE2\x9D\xAF"; // ❯
const char* kCodexMarker = "\xE2\x80\xBA"; // ›

void record(const std::string& token)
{
    if (logFile.is_open()) {
        logFile << token << "\n";
        // Flushed per token, so a test that polls the log sees a key while the program is still
        // running.
        logFile.flush();
    }
}

std::string rule()
{
    std::string line;
    for (int i = 0; i < 60; ++i)
        line += "\xE2\x94\x80"; // ─
    return line;
}

// Limits what is drawn to the first echoLimit bytes; s.typed and the log keep the whole text. With
// a limit of 3, "hello" is drawn as "hel"; with 0 nothing of it is drawn.
std::string shown(const std::string& text)
{
    if (g.echoLimit >= 0 && long(text.size()) > g.echoLimit)
        return text.substr(0, size_t(g.echoLimit));
    return text;
}

// Rebuilds the menu from g and s at each call, so drawing, moving and choosing agree on the rows.
// The given options come first, which puts the row after them at options.size() + 1: with A|B that
// is row 3, Claude's free line or Codex's "None of the above". The other methods find the row by
// this sum, so nothing may be inserted before it.
std::vector<std::string> menuLabels()
{
    std::vector<std::string> labels;
    for (size_t i = 0; i < g.options.size(); ++i) {
        std::string label = g.options[i];
        if (int(i) == g.recommend)
            label += " (Recommended)";
        labels.push_back(label);
    }
    if (g.screen == "question") {
        if (g.claude) {
            if (!g.noFreeLine) {
                // The placeholder goes once there is a prefilled text or something was typed;
                // typed text is appended to the prefilled one.
                if (s.freeEdited || !g.prefilled.empty())
                    labels.push_back(shown(g.prefilled + s.typed));
                else
                    labels.push_back("Type something.");
            }
            labels.push_back("Chat about this");
        } else {
            labels.push_back(s.notesOpen ? "None of the above" : "None of the above");
        }
    } else if (g.screen == "permission") {
        // The permission menu replaces the list, so --options has no effect on it. Amending
        // changes the third label, which is also how the Tab handling in key() tells a plain "No"
        // from one being amended.
        labels = { "Yes", "Yes, and don't ask again this session",
            s.amending ? (s.typed.empty() ? "No, and tell Claude what to do differently" : "No, " + shown(s.typed))
                       : "No" };
    }
    return labels;
}

int lineCount()
{
    return int(menuLabels().size());
}

// Draws the whole frame anew from g and s: cursor home, clear, then all lines in one write.
void draw()
{
    std::string out = "\033[H\033[2J";
    // Raw mode turns off the terminal's output processing, so a bare newline would not return to
    // the first column; each line needs its own carriage return.
    auto line = [&out](const std::string& text) { out += text + "\r\n"; };
    const char* marker = g.claude ? kClaudeMarker : kCodexMarker;
    if (g.screen == "prompt") {
        line("Earlier output: 1. this numbered line is not a menu");
        line("");
        if (g.claude) {
            line(rule());
            line(std::string(marker) + " " + shown(s.typed));
            line(rule());
            line("  ? for shortcuts");
        } else {
            line(std::string(marker) + " " + shown(s.typed));
            line("");
            line("  100% context left \xC2\xB7 ? for shortcuts");
        }
    } else {
        if (g.screen == "question")
            line(g.claude ? " Which one should I use?" : "  Question 1/1: which one should I use?");
        else {
            line(" Bash command: rm -rf build");
            line(" Do you want to proceed?");
        }
        const auto labels = menuLabels();
        for (size_t i = 0; i < labels.size(); ++i) {
            const int index = int(i) + 1;
            // The marker takes one column plus a space, as wide as the two spaces of the other
            // rows, so the numbers stay aligned.
            const std::string prefix = index == s.highlight ? std::string(marker) + " " : "  ";
            line(prefix + std::to_string(index) + ". " + labels[i]);
            if (g.screen == "question" && i < g.options.size())
                line("     an explanation of option " + std::to_string(index));
        }
        line("");
        if (g.screen == "question" && g.claude) {
            std::string footer
                = "Enter to select \xC2\xB7 \xE2\x86\x91/\xE2\x86\x93 to navigate \xC2\xB7 Esc to cancel";
            if (s.highlight == int(g.options.size()) + 1 && !g.noFreeLine)
                footer += " \xC2\xB7 ctrl+g to edit";
            line(footer);
        } else if (g.screen == "question") {
            if (s.notesOpen) {
                line("  Notes: " + shown(s.typed));
                line("  tab or esc to clear notes \xC2\xB7 enter to submit answer");
            } else {
                line("  tab to add notes \xC2\xB7 enter to submit answer");
            }
        } else {
            line(s.amending ? "Esc to cancel" : "Esc to cancel \xC2\xB7 Tab to amend");
        }
    }
    if (g.normal)
        line("-- NORMAL --");
    if (!s.chosen.empty())
        line("CHOSEN " + s.chosen);
    (void)!write(STDOUT_FILENO, out.data(), out.size());
}

// With --auto-notes, Codex's notes open by themselves when the highlight is on "None of the
// above". main calls it before the first frame too, because without options that row is row 1 and
// is highlighted from the start.
void updateNotes()
{
    if (!g.claude && g.screen == "question" && g.autoNotes && s.highlight == int(g.options.size()) + 1)
        s.notesOpen = true;
}

// The permission menu wraps around and the question menu stops at its ends. On the prompt screen
// the arrows change nothing, though key() has already logged them.
void move(int delta)
{
    const int count = lineCount();
    if (g.screen == "permission") {
        // The remainder of a negative number is negative in C++, hence the added count. Up from
        // row 1 of 3: (0 - 1) % 3 is -1, plus 3 is 2, 2 % 3 is 2, plus 1 gives row 3.
        s.highlight = ((s.highlight - 1 + delta) % count + count) % count + 1;
        s.amending = false;
        s.typed.clear();
    } else if (g.screen == "question") {
        s.highlight = std::max(1, std::min(count, s.highlight + delta));
        if (!g.claude && s.highlight != int(g.options.size()) + 1)
            s.notesOpen = false;
        updateNotes();
    }
}

// Logs the text before looking for a field to take it, so text typed while no field is open still
// shows in the log but changes nothing on the screen.
void typeText(const std::string& text)
{
    record("text:" + text);
    if (g.screen == "prompt") {
        s.typed += text;
    } else if (g.screen == "question" && g.claude && s.highlight == int(g.options.size()) + 1 && !g.noFreeLine) {
        s.freeEdited = true;
        s.typed += text;
    } else if (g.screen == "question" && !g.claude && s.notesOpen) {
        s.typed += text;
    } else if (g.screen == "permission" && s.amending) {
        s.typed += text;
    }
}

// Logs the key first, whether or not the screen reacts to it, then changes the state; the caller
// redraws.
void key(const std::string& name)
{
    record(name);
    if (name == "Up")
        move(-1);
    else if (name == "Down")
        move(1);
    else if (name == "Tab") {
        // The label is exactly "No" only on the third row while it is not being amended, so Tab
        // does nothing on the two "Yes" rows or during an amendment.
        if (g.screen == "permission" && menuLabels()[size_t(s.highlight - 1)] == "No")
            s.amending = true;
        else if (g.screen == "question" && !g.claude && s.highlight == int(g.options.size()) + 1)
            s.notesOpen = !s.notesOpen;
    } else if (name == "Enter") {
        if (g.screen == "prompt") {
            s.chosen = "prompt:" + s.typed;
            s.typed.clear();
        } else {
            // The choice is the row's number and its label as drawn, for example "2 B" for the
            // second of A|B.
            s.chosen = std::to_string(s.highlight) + " " + menuLabels()[size_t(s.highlight - 1)];
        }
    } else if (name == "Escape") {
        s.notesOpen = false;
        s.amending = false;
    }
}

// One byte of lookahead, handed out by the next readByte; -1 means there is none, as a byte is 0
// to 255.
int pushedBack = -1;

// Waits up to timeoutMs for a byte, without limit when it is -1. False means a timeout, an error
// or the end of input, and c then keeps its old value, which the text gathering in main relies on.
bool readByte(unsigned char& c, int timeoutMs)
{
    if (pushedBack >= 0) {
        c = static_cast<unsigned char>(pushedBack);
        pushedBack = -1;
        return true;
    }
    pollfd fd { STDIN_FILENO, POLLIN, 0 };
    if (poll(&fd, 1, timeoutMs) <= 0)
        return false;
    return read(STDIN_FILENO, &c, 1) == 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The name it was started under picks the interface: "codex" gives Codex, any other name gives
    // Claude.
    const char* slash = std::strrchr(argv[0], '/');
    g.claude = std::string(slash ? slash + 1 : argv[0]) != "codex";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (arg == "--screen")
            g.screen = next();
        else if (arg == "--options") {
            std::string all = next();
            size_t start = 0;
            // Splits at each bar and keeps empty pieces: "A|B" gives A and B, "A||B" gives three
            // options.
            for (size_t bar; (bar = all.find('|', start)) != std::string::npos; start = bar + 1)
                g.options.push_back(all.substr(start, bar - start));
            g.options.push_back(all.substr(start));
        } else if (arg == "--log")
            g.logPath = next();
        else if (arg == "--normal")
            g.normal = true;
        else if (arg == "--echo-limit")
            g.echoLimit = std::stol(next());
        else if (arg == "--prefilled")
            g.prefilled = next();
        else if (arg == "--auto-notes")
            g.autoNotes = true;
        else if (arg == "--recommend")
            g.recommend = std::stoi(next());
        else if (arg == "--no-free-line")
            g.noFreeLine = true;
    }
    if (!g.logPath.empty())
        logFile.open(g.logPath, std::ios::app);

    // In raw mode keys arrive one by one and without echo, and Ctrl+C comes as byte 3 instead of a
    // signal. That lets the loop end normally and put the saved settings back.
    termios saved {};
    tcgetattr(STDIN_FILENO, &saved);
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    updateNotes();
    draw();
    // Logged after raw mode is set and the first frame is written, so a test that waits for this
    // token can send keys at once.
    record("ready");

    unsigned char c = 0;
    while (readByte(c, -1)) {
        if (c == 3) // Ctrl+C
            break;
        if (c == 0x1b) {
            // An arrow key starts with the same byte as Escape. If nothing follows within 50 ms it
            // was Escape itself; '[' or 'O' starts an arrow sequence, as terminals send either
            // form depending on their cursor key mode.
            unsigned char second = 0;
            if (!readByte(second, 50)) {
                key("Escape");
            } else if (second == '[' || second == 'O') {
                unsigned char third = 0;
                if (readByte(third, 50)) {
                    if (third == 'A')
                        key("Up");
                    else if (third == 'B')
                        key("Down");
                    else
                        record("unknown-sequence");
                }
            } else {
                // A lone Escape followed at once by another key.
                key("Escape");
                // The byte goes back for the next round of the loop, so Escape followed at once by
                // Tab is logged as two keys.
                pushedBack = second;
            }
        } else if (c == '\t') {
            key("Tab");
        } else if (c == '\r' || c == '\n') {
            key("Enter");
        } else {
            // Gather the text that arrived together (one send-keys -l).
            std::string text(1, char(c));
            unsigned char more = 0;
            // A pause of 20 ms ends the text, so characters sent more slowly are logged as
            // separate text tokens. After a timeout, more still holds a text byte or 0, so the
            // test below sees a key only when one really ended the text.
            while (readByte(more, 20) && more != 0x1b && more != '\t' && more != '\r' && more != '\n')
                text += char(more);
            typeText(text);
            if (more == 0x1b || more == '\t' || more == '\r' || more == '\n') {
                // A key that followed the text at once: handle it on its own.
                if (more == '\t')
                    key("Tab");
                else if (more == '\r' || more == '\n')
                    key("Enter");
                else
                    key("Escape");
            }
        }
        draw();
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return 0;
}
