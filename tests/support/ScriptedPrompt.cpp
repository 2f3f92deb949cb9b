/*
 * Records every message and question in shown in arrival order and answers questions from the
 * front of the script; with failOnPrompt, prompts are reported as failures but still recorded and
 * answered.
 */
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace quillory::test {

std::vector<QString> ScriptedPrompt::messages() const
{
    std::vector<QString> out;
    for (const Shown& s : shown) {
        if (!s.question)
            out.push_back(s.title + QLatin1Char('|') + s.text);
    }
    return out;
}

void ScriptedPrompt::ShowMessage(const QString& title, const QString& text, PromptIcon icon)
{
    if (failOnPrompt)
        ADD_FAILURE() << "no message expected: " << text.toStdString();
    shown.push_back({title, text, {}, icon, false});
}

Answer ScriptedPrompt::Ask(Question& q)
{
    if (failOnPrompt)
        ADD_FAILURE() << "no question expected: " << q.text.toStdString();
    if (!checks.empty()) {
        // The check box is set before q is copied into asked, so asked holds the answered state.
        q.checkBoxChecked = checks.front();
        checks.pop_front();
    }
    asked.push_back(q);
    shown.push_back({q.title, q.text, q.buttons, q.icon, true});
    if (answers.empty())
        return whenOutOfAnswers_;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

void ScriptedPrompt::Progress(int m)
{
    max = m;
    ++progressCalls;
}

bool ScriptedPrompt::Cancelled()
{
    ++polls;
    // Step() adds to steps, so with cancelAfterSteps 3 this stays false until three steps are
    // reported.
    return cancelAfterSteps >= 0 && steps >= cancelAfterSteps;
}

} // namespace quillory::test
