#pragma once
// Tells whether anyone has moved a view's selection since the last look. The office calls it
// from the UNO bridge's own thread.

#include <com/sun/star/view/XSelectionChangeListener.hpp>
#include <cppuhelper/implbase1.hxx>

#include <atomic>

class SelectionWatch : public cppu::WeakImplHelper1<css::view::XSelectionChangeListener> {
public:
    void SAL_CALL selectionChanged(const css::lang::EventObject&) override { moved_ = true; }
    void SAL_CALL disposing(const css::lang::EventObject&) override { moved_ = true; }

    // True once after each move; a view that went away counts as moved.
    bool take_moved() { return moved_.exchange(false); }

private:
    std::atomic<bool> moved_{true};
};
