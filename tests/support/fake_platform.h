// A Platform that records what core code asked of the user and answers from
// queued replies.
#pragma once

#include "editor/core/platform.h"

#include <deque>

namespace vltest {

// Every call to toast, prompt and confirm is logged. Queued replies are used front first, one per
// call. With its queue empty, prompt returns its default value, confirm returns false and
// chooseFiles returns no files, so a test queues only the answers it cares about.
class FakePlatform : public vl::Platform {
public:
    struct Saved { QByteArray bytes; QString name; QString mediaType; };

    QStringList toasts;
    QStringList prompts;
    QStringList confirms;
    QStringList opened;
    std::vector<Saved> saved;
    // A nullopt entry stands for the user dismissing the prompt: prompt then returns nullopt
    // instead of text.
    std::deque<std::optional<QString>> promptReplies;
    std::deque<bool> confirmReplies;
    std::deque<std::vector<vl::ChosenFile>> chooserReplies;
    bool saveSucceeds = true;

    void toast(const QString& message) override { toasts << message; }
    std::optional<QString> prompt(const QString& message, const QString& defaultValue) override
    {
        prompts << message;
        if (promptReplies.empty())
            return defaultValue;
        // The reply is read before pop_front, because popping destroys the front element.
        const bool answered = promptReplies.front().has_value();
        const QString text = answered ? *promptReplies.front() : QString();
        promptReplies.pop_front();
        if (!answered)
            return std::nullopt;
        return text;
    }
    bool confirm(const QString& message) override
    {
        confirms << message;
        if (confirmReplies.empty())
            return false;
        const bool r = confirmReplies.front();
        confirmReplies.pop_front();
        return r;
    }
    bool saveBytes(const QByteArray& bytes, const QString& suggestedName, const QString& mediaType) override
    {
        // With saveSucceeds false, nothing is added to saved.
        if (!saveSucceeds)
            return false;
        // The stored name has already been through vl::safeBaseName, so tests compare against that
        // result and not against the raw suggestion.
        saved.push_back({bytes, vl::safeBaseName(suggestedName), mediaType});
        return true;
    }
    std::vector<vl::ChosenFile> chooseFiles(const QStringList&, bool) override
    {
        if (chooserReplies.empty())
            return {};
        auto r = std::move(chooserReplies.front());
        chooserReplies.pop_front();
        return r;
    }
    vl::OpenResult openAddress(const QString& address) override
    {
        // Refused addresses are never added to opened.
        if (!vl::isOpenableAddress(address))
            return vl::OpenResult::Refused;
        opened << address;
        return vl::OpenResult::Opened;
    }
};

} // namespace vltest
