/*
 * Switches between pages held in a map, whose key order is the step order. ShowPane creates a
 * page's window at its first showing and marks it in m_created; NextPane and PrevPane move through
 * ShowPane, and FinishAll commits just the marked pages. m_nCurrent holds the position as a key,
 * m_pCurrent the page on view.
 */
#pragma once
// Pane that owns pages by key and shows one of them over its client area;
// steps forward (checking the page) and back, and commits every shown page.
#include <QResizeEvent>
#include <iterator>
#include <map>

#include "ZrUI/Pane/CPaneWnd.h"

template <class T>
class CMultiPanes : public CPaneWnd {
public:
    CMultiPanes() : CPaneWnd(QStringLiteral("PaneWnd")) {}
    ~CMultiPanes() override
    {
        // Pages never shown are deleted too. A page must stand under one key only, or it would be
        // deleted twice.
        for (auto& [key, page] : m_pages)
            delete page;
    }

    // Puts a page (owned from now on) under a key, replacing the pointer there.
    void AddPage(int key, T* page) { m_pages[key] = page; }
    T* GetPage(int key) const
    {
        auto it = m_pages.find(key);
        return it == m_pages.end() ? nullptr : it->second;
    }
    T* GetCurrent() const { return m_pCurrent; }
    int GetCurrentKey() const { return m_nCurrent; }
    const std::map<int, T*>& GetPages() const { return m_pages; }

    T* ShowPane(int key)
    {
        // The key is stored before the lookup; if it has no page, the page on view stays.
        m_nCurrent = key;
        auto it = m_pages.find(key);
        if (it == m_pages.end() || !it->second)
            return nullptr;
        T* page = it->second;
        if (page == m_pCurrent)
            return page;
        const QRect client(QPoint(0, 0), size());
        if (!m_created[page]) {
            page->CreatePaneWnd(client, this);
            m_created[page] = true;
            page->setGeometry(client);
            page->update();
        }
        if (m_pCurrent)
            m_pCurrent->hide();
        page->show();
        m_pCurrent = page;
        // resizeEvent fits just the page on view, so a page hidden during a resize gets its new
        // size here.
        if (page->geometry() != client)
            page->setGeometry(client);
        return page;
    }

    // Answers whether a further step is possible: with keys 0, 1 and 2, going from 0 to 1 gives
    // true, from 1 to 2 false. A page refused by Check also gives true, so that the user can try
    // again.
    bool NextPane()
    {
        auto it = m_pages.find(m_nCurrent);
        if (it == m_pages.end())
            return false;
        if (it->second && !it->second->Check())
            return true;   // stay on the page
        auto next = std::next(it);
        if (next == m_pages.end())
            return false;
        ShowPane(next->first);
        return std::next(next) != m_pages.end();
    }

    bool PrevPane()
    {
        if (m_pages.empty())
            return false;
        auto it = m_pages.find(m_nCurrent);
        if (it == m_pages.begin())
            return false;
        // From a key that is not in the map, the step back goes to the last page.
        auto prev = it == m_pages.end() ? std::prev(m_pages.end()) : std::prev(it);
        ShowPane(prev->first);
        return prev != m_pages.begin();
    }

    bool FinishAll()
    {
        for (auto& [key, page] : m_pages) {
            if (!page || !IsCreated(page))
                continue;
            // The first refusal ends the loop; pages with lower keys have finished by then and are
            // asked again at the next try.
            if (!page->Finish())
                return false;
        }
        return true;
    }

    bool IsCreated(T* page) const
    {
        auto it = m_created.find(page);
        return it != m_created.end() && it->second;
    }

    std::map<int, T*> m_pages;
    T* m_pCurrent = nullptr;
    int m_nCurrent = 0;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        CPaneWnd::resizeEvent(e);
        if (m_pCurrent)
            m_pCurrent->setGeometry(QRect(QPoint(0, 0), e->size()));
    }

private:
    std::map<T*, bool> m_created;
};
