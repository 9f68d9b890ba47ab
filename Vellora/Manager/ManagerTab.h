#pragma once

namespace vellora {

// The pages of the manager window, in sidebar order.
enum class ManagerTab { meetings, notes, todos, inspirations, duo, universe, settings, help };

} // namespace vellora
