// The libopenmpt functions the player uses, from the "openmpt" module,
// opened at the first tune; a run without music never maps the library.
#pragma once

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

namespace music::openmpt {

// Each function pointer takes its type from the library's header through decltype, so calls
// through the table are checked against the real signatures. Load reads the version through an
// untyped pointer to the table, so it must stay the first member.
struct Table {
  int version;
  decltype(&openmpt_module_ext_create_from_memory) ext_create_from_memory;
  decltype(&openmpt_module_ext_destroy) ext_destroy;
  // The handle returned belongs to the ext module; ext_destroy ends it too, so it must not be used
  // afterwards.
  decltype(&openmpt_module_ext_get_module) ext_get_module;
  decltype(&openmpt_module_ext_get_interface) ext_get_interface;
  decltype(&openmpt_free_string) free_string;
  decltype(&openmpt_log_func_silent) log_func_silent;
  decltype(&openmpt_error_func_ignore) error_func_ignore;
  decltype(&openmpt_module_get_num_channels) get_num_channels;
  decltype(&openmpt_module_set_repeat_count) set_repeat_count;
  decltype(&openmpt_module_ctl_set_text) ctl_set_text;
  decltype(&openmpt_module_ctl_set_integer) ctl_set_integer;
  decltype(&openmpt_module_set_render_param) set_render_param;
  decltype(&openmpt_module_get_current_speed) get_current_speed;
  decltype(&openmpt_module_get_current_order) get_current_order;
  decltype(&openmpt_module_get_current_row) get_current_row;
  decltype(&openmpt_module_set_position_order_row) set_position_order_row;
  decltype(&openmpt_module_read_mono) read_mono;
  decltype(&openmpt_module_get_duration_seconds) get_duration_seconds;
  decltype(&openmpt_module_get_position_seconds) get_position_seconds;
};

// Raise this whenever the members change: Load compares only this number, so a module built with 1
// is refused, but a different layout under an equal number would call wrong pointers.
constexpr int kVersion = 2;

}  // namespace music::openmpt
