/*
 * Sorts a command's words into flags, values and operands in one pass from left to right, guided
 * by the OptionSpec the caller gives. An unknown option or a missing value clears `ok`, but the
 * pass goes on to the end, so a caller has to look at `ok` before it relies on the lists. `has`
 * and `valuesOf` only query the result.
 */
#include "agent/bridge/CommandArguments.h"

bool isOptionWord(const ShellWord& word)
{
    // A lone "-" is an operand, since many commands take it for standard input.
    return word.text.size() > 1 && word.text.startsWith(QLatin1Char('-'));
}

CommandArguments CommandArguments::read(const QList<ShellWord>& args, const OptionSpec& spec)
{
    CommandArguments out;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const ShellWord& word = args.at(i);
        if (optionsEnded || !isOptionWord(word)) {
            out.operands.append(word);
            optionsEnded = optionsEnded || spec.operandEndsOptions;
            continue;
        }
        if (word.text == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // The value glued to the option (after "=" or the letter), or the next word.
        const auto takeValue = [&](const QString& name, qsizetype glued) {
            if (glued >= 0) {
                ShellWord value = word;
                value.text = word.text.mid(glued);
                out.values.append({ name, value });
            } else if (i + 1 < args.size()) {
                // Moving `i` on here keeps the value from being read again as an option or an
                // operand.
                out.values.append({ name, args.at(++i) });
            } else {
                out.ok = false;
                out.unknownOption = name;
            }
        };
        // Tested before the letter loop, which would split `-race` into -r, -a, -c and -e.
        const bool singleLong = spec.singleDashLong && !word.text.startsWith(QLatin1String("--"))
            && (spec.longFlags.contains(word.text.section(QLatin1Char('='), 0, 0))
                || spec.longValued.contains(word.text.section(QLatin1Char('='), 0, 0)));
        if (word.text.startsWith(QLatin1String("--")) || singleLong) {
            const qsizetype equals = word.text.indexOf(QLatin1Char('='));
            const QString name = equals < 0 ? word.text : word.text.left(equals);
            if (spec.longValued.contains(name)) {
                takeValue(name, equals >= 0 ? equals + 1 : -1);
            } else if (spec.longFlags.contains(name) || spec.anyOption) {
                // A flag written with "=" lands in both lists: for `--cov=src`, `has` finds the
                // option and `valuesOf` gives src.
                out.flags.append(name);
                if (equals >= 0) {
                    ShellWord value = word;
                    value.text = word.text.mid(equals + 1);
                    out.values.append({ name, value });
                }
            } else if (out.ok) {
                out.ok = false;
                out.unknownOption = name;
            }
            continue;
        }
        // With make's spec, `-kCsub` gives the flag -k and the value sub for -C. The rest of the
        // word belongs to the valued letter, so the loop stops there.
        for (qsizetype j = 1; j < word.text.size(); ++j) {
            const QChar letter = word.text.at(j);
            const QString name = QStringLiteral("-") + letter;
            if (spec.shortValued.contains(letter)) {
                takeValue(name, j + 1 < word.text.size() ? j + 1 : -1);
                break;
            }
            // The next word is not taken: such an option standing alone is a flag.
            if (spec.shortGluedOptional.contains(letter)) {
                if (j + 1 < word.text.size())
                    takeValue(name, j + 1);
                else
                    out.flags.append(name);
                break;
            }
            if (spec.shortFlags.contains(letter) || spec.anyOption) {
                out.flags.append(name);
            } else if (out.ok) {
                out.ok = false;
                out.unknownOption = name;
            }
        }
    }
    return out;
}

bool CommandArguments::has(const QString& option) const
{
    if (flags.contains(option))
        return true;
    return std::any_of(values.cbegin(), values.cend(), [&](const auto& pair) { return pair.first == option; });
}

QList<ShellWord> CommandArguments::valuesOf(const QStringList& options) const
{
    QList<ShellWord> out;
    for (const auto& [name, value] : values)
        if (options.contains(name))
            out.append(value);
    return out;
}
