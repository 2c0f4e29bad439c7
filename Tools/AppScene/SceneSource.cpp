/*
 * Cuts a source text into lines and each line into words in one forward scan, then gathers the
 * keyword, the remaining words and their quote marks into a Statement for a line that has any
 * word. A malformed line ends the scan through Fail, which fills the error and supplies the false
 * that is returned. Statements from the lines before it have by then been appended to the output
 * and stay there.
 */
#include "Tools/AppScene/SceneSource.h"

namespace appscene
{
namespace
{
bool Fail(const std::string& file, int line, const char* why, std::string& error)
{
    error = file + " line " + std::to_string(line) + ": " + why;
    return false;
}
} // namespace

bool ParseSceneSource(const std::string& file, const std::string& text, std::vector<Statement>& out, std::string& error)
{
    // Counts blank and comment lines too, so the number in a message matches the file.
    int line = 0;
    size_t at = 0;
    while (at < text.size())
    {
        ++line;
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        Statement statement;
        statement.file = file;
        statement.line = line;
        std::vector<std::string> words;
        std::vector<bool> quoted;
        size_t i = at;
        while (i < end)
        {
            const char c = text[i];
            if (c == '\0')
                return Fail(file, line, "a NUL byte", error);
            if (c == ' ' || c == '\t' || c == '\r')
            {
                ++i;
                continue;
            }
            if (c == '#')
                break;
            std::string word;
            if (c == '"')
            {
                ++i;
                bool closed = false;
                // A quoted word has to close on its own line: the loop stops at the line's end,
                // and a backslash as the last character leaves the word open as well.
                while (i < end && !closed)
                {
                    const char d = text[i++];
                    if (d == '\0')
                        return Fail(file, line, "a NUL byte", error);
                    if (d == '"')
                        closed = true;
                    else if (d != '\\')
                        word += d;
                    else if (i == end)
                        break;
                    else
                    {
                        const char e = text[i++];
                        if (e == 'n')
                            word += '\n';
                        else if (e == '"' || e == '\\')
                            word += e;
                        else
                            return Fail(file, line, "an unknown escape", error);
                    }
                }
                if (!closed)
                    return Fail(file, line, "an open quote", error);
                quoted.push_back(true);
            }
            else
            {
                // A quote ends a bare word even without a blank, so ab"cd" gives two words, ab and
                // cd, the second marked as quoted.
                while (i < end && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '"')
                {
                    if (text[i] == '\0')
                        return Fail(file, line, "a NUL byte", error);
                    word += text[i++];
                }
                quoted.push_back(false);
            }
            words.push_back(std::move(word));
        }
        at = end + 1;
        if (words.empty())
            continue;
        if (quoted[0])
            return Fail(file, line, "a quoted keyword", error);
        statement.keyword = std::move(words[0]);
        // Both lists drop the keyword's entry, so words[i] and quoted[i] still describe the same
        // word.
        statement.words.assign(words.begin() + 1, words.end());
        statement.quoted.assign(quoted.begin() + 1, quoted.end());
        out.push_back(std::move(statement));
    }
    return true;
}
} // namespace appscene
