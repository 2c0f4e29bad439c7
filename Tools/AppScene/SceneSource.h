#pragma once
// The text form of the app's scene sources: one statement a line, words
// split on blanks, "quoted" words with \" \\ and \n escapes; a word that
// starts with '#' starts a comment (within a word '#' is a character). Which
// statements exist and what their words mean is the scene writer's
// business; this only splits and checks the shape.

#include <string>
#include <vector>

namespace appscene
{
struct Statement
{
    std::string file;
    int line = 0;
    std::string keyword;
    std::vector<std::string> words;   // after the keyword
    std::vector<bool> quoted;         // per word: written in quotes (a text, never a reference)
};

// Appends the statements of one source; false with "<file> line N: <why>"
// on the first malformed line (an open quote, an unknown escape, a NUL).
bool ParseSceneSource(const std::string& file, const std::string& text, std::vector<Statement>& out, std::string& error);
} // namespace appscene
