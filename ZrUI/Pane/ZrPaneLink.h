#pragma once
// The pane a controller is paired with. A pane and its controller may go in
// either order: whichever goes first clears the other's pointer to it. A
// copy of a controller is paired with no pane; assigning keeps the pairing.
template <class Pane>
class ZrPaneLink {
public:
    ZrPaneLink() = default;
    ZrPaneLink(const ZrPaneLink&) {}
    ZrPaneLink& operator=(const ZrPaneLink&) { return *this; }

    Pane* Get() const { return m_pane; }
    void Set(Pane* pane) { m_pane = pane; }

private:
    Pane* m_pane = nullptr;
};
