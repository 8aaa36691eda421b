#pragma once
// Byte-exact comparison of printer output with a golden file of hexadecimal bytes.
//
// Golden file format: hexadecimal byte values separated by blanks; "#" starts a comment to the end of
// the line. On mismatch the message shows both streams cut into lines at each 0x0A, as a line diff.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace zelbo::test {

using Bytes = std::vector<unsigned char>;

inline Bytes readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes parseHexGolden(const std::string& text)
{
    Bytes bytes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream tokens(line);
        std::string token;
        while (tokens >> token)
            bytes.push_back(static_cast<unsigned char>(std::stoul(token, nullptr, 16)));
    }
    return bytes;
}

inline Bytes readHexGolden(const std::string& path)
{
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "missing golden file " << path;
    std::stringstream buffer;
    buffer << in.rdbuf();
    return parseHexGolden(buffer.str());
}

// One printed line per entry: its bytes in hexadecimal, then the printable characters.
inline std::vector<std::string> renderLines(const Bytes& bytes)
{
    std::vector<std::string> lines;
    std::string hex;
    std::string text;
    auto flush = [&] {
        lines.push_back(hex + "  |" + text + "|");
        hex.clear();
        text.clear();
    };
    for (unsigned char b : bytes) {
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02X", b);
        if (!hex.empty())
            hex += ' ';
        hex += cell;
        text += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
        if (b == 0x0A)
            flush();
    }
    if (!hex.empty())
        flush();
    return lines;
}

// A line diff ("  " same, "- " expected only, "+ " actual only) from a longest common subsequence.
inline std::string lineDiff(const std::vector<std::string>& expected, const std::vector<std::string>& actual)
{
    const std::size_t n = expected.size();
    const std::size_t m = actual.size();
    std::vector<std::vector<std::size_t>> common(n + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            common[i][j] = expected[i] == actual[j] ? common[i + 1][j + 1] + 1
                                                    : std::max(common[i + 1][j], common[i][j + 1]);
    std::string out;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && expected[i] == actual[j]) {
            out += "  " + expected[i++] + "\n";
            ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            out += "- " + expected[i++] + "\n";
        } else {
            out += "+ " + actual[j++] + "\n";
        }
    }
    return out;
}

inline ::testing::AssertionResult bytesMatch(const Bytes& expected, const Bytes& actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "printer output differs from the golden bytes (- expected, + actual):\n"
                                         << lineDiff(renderLines(expected), renderLines(actual));
}

}  // namespace zelbo::test
