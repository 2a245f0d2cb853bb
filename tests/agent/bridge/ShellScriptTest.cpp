/*
 * Checks how ShellScript::read splits shell text into commands, words, redirections and nested
 * scripts. Each sample is read, flattened by described() into one line of a small notation, and
 * compared with the expected line, so a single string covers the whole structure. Text the reader
 * gives up on becomes one fixed word. The last test probes the limit on nested substitutions from
 * both sides.
 */
#include "agent/bridge/ShellScript.h"

#include <gtest/gtest.h>

namespace {
// A script as one line: commands split by " ; ", a piped one opening with "| ", words with what the
// shell fills in marked ($ variable, ` substitution, * glob, {} braces), redirections as fd, operator
// and target in brackets, the input in quotes after "<<", the substitutions' scripts in parentheses.
QString described(const ShellScript& script)
{
    // Tested before anything else, so commands gathered before the reader gave up never show. An
    // unreadable script inside a substitution must make the outer one unreadable too, as the last
    // row of the table expects.
    if (!script.readable)
        return QStringLiteral("UNREADABLE");
    QStringList commands;
    for (const ShellCommand& command : script.commands) {
        QStringList parts;
        for (const ShellWord& word : command.words) {
            // Marks go at the end of the word in a fixed order, wherever the expansion stood: a?c
            // becomes a?c*, and "a $b" in double quotes becomes a $b$.
            QString marks;
            if (word.variable)
                marks += QLatin1Char('$');
            if (word.substituted)
                marks += QLatin1Char('`');
            if (word.glob)
                marks += QLatin1Char('*');
            if (word.braces)
                marks += QStringLiteral("{}");
            parts.append(word.text + marks);
        }
        // Redirections follow the words even when written among them. A negative fd means that no
        // number was given, so 2>/dev/null prints as [2>/dev/null] but >&2 as [>&2]. The target
        // appears as text alone, without marks.
        for (const ShellRedirection& redirection : command.redirections)
            parts.append(QStringLiteral("[%1%2%3]")
                             .arg(redirection.fd >= 0 ? QString::number(redirection.fd) : QString(), redirection.op,
                                 redirection.target.text));
        // For a here-document the target above is the delimiter, and the text fed to the command
        // is here. A here-string gains a final line feed, as it does in the shell.
        if (command.hasInput)
            parts.append(QStringLiteral("<<\"") + command.input + QLatin1Char('"'));
        // A substitution is a complete script, so the function calls itself: a $(b $(c)) becomes a
        // ` (b ` (c)), the backquote marking the word that receives the output.
        for (const auto& substitution : command.substitutions)
            parts.append(QLatin1Char('(') + described(*substitution) + QLatin1Char(')'));
        QString text = parts.join(QLatin1Char(' '));
        // One caret per subshell level on each command inside it: (cd x; ls) && pwd gives two
        // commands with a caret and one without.
        if (command.subshell > 0)
            text.prepend(QString(command.subshell, QLatin1Char('^')));
        // Added after the carets, so the pipe sign stays at the very front.
        if (command.piped)
            text.prepend(QStringLiteral("| "));
        commands.append(text);
    }
    return commands.join(QStringLiteral(" ; "));
}
} // namespace

TEST(ShellScriptTest, ReadsWhatTheShellWouldRun)
{
    // Each row holds a label, the shell text and the expected notation. The separators ; && || &
    // and the line feed all come out as " ; ", because a command counts whether or not the one
    // before it succeeds. $HOME at the start of a word stays unmarked, while x$HOME is marked as a
    // variable. The rows expecting UNREADABLE include forms a shell would accept, such as
    // functions and arrays: the reader refuses them rather than give a partial answer.
    const struct {
        const char* name;
        const char* text;
        const char* read;
    } rows[] = {
        { "plain words", "ls -la src", "ls -la src" },
        { "single quotes keep everything", "echo 'a $b `c` \\d'", "echo a $b `c` \\d" },
        { "double quotes expand", "echo \"a $b\"", "echo a $b$" },
        { "escapes", "r\\m -rf \\~", "rm -rf ~" },
        { "quotes glued in a word", "'r'm\"m\"x", "rmmx" },
        { "empty quoted word", "echo ''", "echo " },
        { "separators", "a; b && c || d & e", "a ; b ; c ; d ; e" },
        { "pipes", "a | b |& c", "a ; | b ; | c" },
        { "line feeds", "a\nb", "a ; b" },
        { "line continuation", "echo a \\\nb", "echo a b" },
        { "comment", "ls # rm -rf ~", "ls" },
        { "hash inside a word", "echo a#b", "echo a#b" },
        { "subshell", "(cd x; ls) && pwd", "^cd x ; ^ls ; pwd" },
        { "command substitution", "echo $(rm -rf ~)", "echo ` (rm -rf ~)" },
        { "nested substitution", "a $(b $(c))", "a ` (b ` (c))" },
        { "backquotes", "echo `id`", "echo ` (id)" },
        { "substitution in quotes", "echo \"x$(id)y\"", "echo xy` (id)" },
        { "parenthesis in a quoted substitution", "echo $(echo ')')", "echo ` (echo ))" },
        { "process substitution", "diff <(sort a) <(sort b)", "diff /dev/fd/63 /dev/fd/63 (sort a) (sort b)" },
        { "arithmetic", "echo $((1+2))", "echo $" },
        { "braced parameter", "echo ${x}", "echo ${x}$" },
        { "home stays readable", "ls $HOME/x ${HOME}", "ls $HOME/x ${HOME}" },
        { "home inside a word", "ls x$HOME", "ls x$HOME$" },
        { "another user's home", "rm -rf ~root/x ~/y", "rm -rf ~root/x$ ~/y" },
        { "ansi-c quoting", "$'\\x72\\x6d' -rf", "$ -rf" },
        { "globs", "rm *.o a?c [ab].c", "rm *.o* a?c* [ab].c*" },
        { "a lone bracket is no glob", "[ -f x ]", "[ -f x ]" },
        { "quoted glob", "ls '*'", "ls *" },
        { "braces", "cp f{,.bak} {1..3} {}", "cp f{,.bak}{} {1..3}{} {}" },
        { "redirection glued", "echo x>>~/.bashrc", "echo x [>>~/.bashrc]" },
        { "descriptor redirections", "ls x 2>/dev/null >&2 2>&1", "ls x [2>/dev/null] [>&2] [2>&1]" },
        { "both streams", "make &> log &>> log2", "make [&>log] [&>>log2]" },
        { "input redirection", "wc -l < f", "wc -l [<f]" },
        { "digits of a word are no descriptor", "echo a2>f", "echo a2 [>f]" },
        { "here-string", "sh <<< 'rm -rf ~'", "sh [<<<rm -rf ~] <<\"rm -rf ~\n\"" },
        { "here-document", "cat <<EOF > f\nhello $x\nEOF\nls", "cat [<<EOF] [>f] <<\"hello $x\n\" ; ls" },
        { "quoted here-document", "python3 - <<'EOF'\n$(id)\nEOF", "python3 - [<<EOF] <<\"$(id)\n\"" },
        { "substitution in a here-document", "cat <<EOF\n$(id)\nEOF", "cat [<<EOF] <<\"$(id)\n\" (id)" },
        { "tab-stripped here-document", "cat <<-E\n\tx\n\tE", "cat [<<-E] <<\"x\n\"" },
        { "here-document after a pipe", "cat <<E | sh\nid\nE", "cat [<<E] <<\"id\n\" ; | sh" },
        { "unmatched single quote", "echo 'x", "UNREADABLE" },
        { "unmatched double quote", "echo \"x", "UNREADABLE" },
        { "unclosed substitution", "echo $(ls", "UNREADABLE" },
        { "unclosed subshell", "(ls", "UNREADABLE" },
        { "stray closing parenthesis", "ls)", "UNREADABLE" },
        { "function definition", "f() { rm -rf ~; }; f", "UNREADABLE" },
        { "array", "a=(1 2)", "UNREADABLE" },
        { "redirection without target", "ls >", "UNREADABLE" },
        { "code inside a parameter expansion", "echo ${x:-$(id)}", "UNREADABLE" },
        { "unclosed backquote", "echo `id", "UNREADABLE" },
        { "unreadable substitution", "echo $(echo 'x)", "UNREADABLE" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(described(ShellScript::read(QString::fromUtf8(row.text))), QString::fromUtf8(row.read));
    }
}

TEST(ShellScriptTest, SubstitutionsNestedTooDeepAreUnreadable)
{
    QString text = QStringLiteral("ls");
    // Wraps from the inside out, and the inclusive bound makes one level more than allowed. With a
    // limit of 2 the text would be echo $(echo $(echo $(ls))), three levels deep.
    for (int i = 0; i <= ShellScript::maxDepth; ++i)
        text = QStringLiteral("echo $(") + text + QLatin1Char(')');
    EXPECT_FALSE(ShellScript::read(text).readable);
    QString shallow = QStringLiteral("ls");
    // The strict bound stops exactly at the limit, which must still be readable. Together the two
    // loops pin the edge.
    for (int i = 0; i < ShellScript::maxDepth; ++i)
        shallow = QStringLiteral("echo $(") + shallow + QLatin1Char(')');
    EXPECT_TRUE(ShellScript::read(shallow).readable);
}
