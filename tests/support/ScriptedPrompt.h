#pragma once
// The UserPrompt of the core tests: answers questions from a script and records every
// message, question and progress call.
#include "model/UserPrompt.h"

#include <deque>
#include <vector>

namespace quillory::test {

class ScriptedPrompt : public UserPrompt {
public:
    // whenOutOfAnswers: the answer to a question once the script has run out.
    explicit ScriptedPrompt(Answer whenOutOfAnswers = Answer::Cancel) : whenOutOfAnswers_(whenOutOfAnswers) {}

    std::deque<Answer> answers; // in the order the questions come
    std::deque<bool> checks;    // the state each answer leaves the check box in
    // Operations that must not talk to the user: any message or question fails the test.
    bool failOnPrompt = false;
    // Cancelled() turns true once this many steps are done (-1: never).
    int cancelAfterSteps = -1;

    struct Shown {
        QString title;
        QString text;
        QList<Answer> buttons;
        PromptIcon icon = PromptIcon::None;
        bool question = false;
    };
    std::vector<Shown> shown;     // messages and questions in the order they came
    std::vector<Question> asked;  // the questions, check box as answered
    int max = -1;                 // of the last Progress()
    int progressCalls = 0;
    int steps = 0;
    int pumps = 0;
    int polls = 0;

    // "title|text" of each message (questions left out).
    std::vector<QString> messages() const;

    void ShowMessage(const QString& title, const QString& text, PromptIcon icon) override;
    Answer Ask(Question& q) override;
    void Progress(int m) override;
    void Step(int n) override { steps += n; }
    bool Cancelled() override;
    void PumpEvents() override { ++pumps; }

private:
    Answer whenOutOfAnswers_;
};

} // namespace quillory::test
