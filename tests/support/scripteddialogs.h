#pragma once

#include "app/filedialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

// File dialogs that answer from a script instead of a user, and remember what they were asked.
class ScriptedDialogs : public korvi::FileDialogs
{
public:
    struct Call
    {
        QString kind; // "open", "save", "picture", "folder"
        QString folder;
        QString proposedName;
        QString filter;
    };

    QList<std::optional<QString>> answers; // next answer first; nothing left = cancelled
    QList<Call> calls;
    QStringList errors;
    QList<bool> replies; // answers to questions, next first; nothing left = the second answer
    QStringList questions;
    QList<std::optional<double>> numbers; // answers to number prompts, next first; nothing left = cancelled
    QStringList numberPrompts;

    std::optional<QString> openFile(QWidget *, const QString &folder, const QString &proposedName,
                                    const QString &filter) override
    {
        return answer({"open", folder, proposedName, filter});
    }
    std::optional<QString> saveFile(QWidget *, const QString &folder, const QString &proposedName,
                                    const QString &filter) override
    {
        return answer({"save", folder, proposedName, filter});
    }
    std::optional<QString> openPicture(QWidget *, const QString &folder, const QString &filter) override
    {
        return answer({"picture", folder, QString(), filter});
    }
    std::optional<QString> chooseFolder(QWidget *, const QString &folder) override
    {
        return answer({"folder", folder, QString(), QString()});
    }
    void showError(QWidget *, const QString &text) override { errors.append(text); }
    bool askQuestion(QWidget *, const QString &text, const QString &, const QString &) override
    {
        questions.append(text);
        return !replies.isEmpty() && replies.takeFirst();
    }

    std::optional<double> askNumber(QWidget *, const QString &text, double, double min, double max,
                                    int) override
    {
        numberPrompts.append(text);
        if (numbers.isEmpty())
            return std::nullopt;
        const std::optional<double> n = numbers.takeFirst();
        // As the dialog does: a number outside its range cannot be entered.
        return n ? std::optional<double>(std::clamp(*n, min, max)) : n;
    }

private:
    std::optional<QString> answer(const Call &call)
    {
        calls.append(call);
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
};
