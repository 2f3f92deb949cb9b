// Prints each line of stdin through one TextMap mapping, for the oracle script
// (textmap_oracle.py) that compares it with Unicode normalisation and ICU.
//   textmap_dump full|half|half-hiragana|hiragana|katakana < lines
#include "platform/TextMap.h"

#include <QString>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    using namespace quillory;
    if (argc != 2)
        return 2;
    const std::string op = argv[1];
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString in = QString::fromStdString(line);
        QString out;
        if (op == "full")
            out = TextMap::toFullWidth(in);
        else if (op == "half")
            out = TextMap::toHalfWidth(in, false);
        else if (op == "half-hiragana")
            out = TextMap::toHalfWidth(in, true);
        else if (op == "hiragana")
            out = TextMap::toHiragana(in);
        else if (op == "katakana")
            out = TextMap::toKatakana(in);
        else
            return 2;
        std::cout << out.toStdString() << '\n';
    }
    return 0;
}
