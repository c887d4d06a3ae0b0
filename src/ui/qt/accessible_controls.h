#pragma once

namespace fenwix::ui {

// The window's buttons and check boxes as assistive technology sees them.
// Qt Quick 6.4 reports every item as enabled, and its Accessible attached
// type has nothing to say otherwise, so a disabled Back button or the
// unavailable desktop option would be announced as usable and their actions
// would run. These controls get an accessible interface of our own that
// reads the item's enabled state, refuses actions while it is disabled and
// announces the change. The progress bar gets it too, for its value, which
// Qt Quick serves only for sliders. Installing it more than once does nothing
// more.
void install_accessible_controls();

}  // namespace fenwix::ui
