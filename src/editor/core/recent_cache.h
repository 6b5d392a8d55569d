// RecentCache: the most recently used values by string key, for work that
// is asked for again with the same inputs (a text re-rendered on every
// keystroke). Bounded by an entry count and by a total cost the caller
// gives each value (bytes, elements); the least recently used go first.
// Safe to use from several threads.
#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <list>
#include <optional>
#include <utility>

namespace vl {

template <typename Value>
class RecentCache {
public:
    RecentCache(size_t maxEntries, qsizetype maxCost)
        : m_maxEntries(maxEntries)
        , m_maxCost(maxCost)
    {
    }

    std::optional<Value> find(const QString& key)
    {
        const QMutexLocker lock(&m_mutex);
        const auto it = m_index.constFind(key);
        if (it == m_index.constEnd())
            return std::nullopt;
        m_entries.splice(m_entries.begin(), m_entries, it.value());
        return it.value()->value;
    }

    // Keeps `value` unless the key is there already (another thread made it
    // meanwhile) or it alone costs more than the whole budget.
    void insert(const QString& key, const Value& value, qsizetype cost)
    {
        const QMutexLocker lock(&m_mutex);
        if (cost > m_maxCost || m_index.contains(key))
            return;
        m_entries.push_front({key, value, cost});
        m_index.insert(key, m_entries.begin());
        m_cost += cost;
        while (m_entries.size() > m_maxEntries || m_cost > m_maxCost) {
            m_cost -= m_entries.back().cost;
            m_index.remove(m_entries.back().key);
            m_entries.pop_back();
        }
    }

    // The kept value, or make()'s, kept at costOf(value).
    template <typename Make, typename Cost>
    Value get(const QString& key, Make make, Cost costOf)
    {
        if (std::optional<Value> kept = find(key))
            return std::move(*kept);
        Value value = make();
        insert(key, value, costOf(value));
        return value;
    }

private:
    struct Entry {
        QString key;
        Value value;
        qsizetype cost;
    };
    const size_t m_maxEntries;
    const qsizetype m_maxCost;
    QMutex m_mutex;
    std::list<Entry> m_entries; // most recent first
    QHash<QString, typename std::list<Entry>::iterator> m_index;
    qsizetype m_cost = 0;
};

} // namespace vl
