// The "openmpt" module: libopenmpt's functions, as the player calls them.
#include "platform/host/modules/openmpt_table.h"

namespace {

// Gathers libopenmpt's entry points into one constant table, headed by the version, so that the
// player can call the library through pointers alone. The initialisers are positional: their order
// must match the fields of Table.
const music::openmpt::Table kTable{
    music::openmpt::kVersion,
    openmpt_module_ext_create_from_memory,
    openmpt_module_ext_destroy,
    openmpt_module_ext_get_module,
    openmpt_module_ext_get_interface,
    openmpt_free_string,
    openmpt_log_func_silent,
    openmpt_error_func_ignore,
    openmpt_module_get_num_channels,
    openmpt_module_set_repeat_count,
    openmpt_module_ctl_set_text,
    openmpt_module_ctl_set_integer,
    openmpt_module_set_render_param,
    openmpt_module_get_current_speed,
    openmpt_module_get_current_order,
    openmpt_module_get_current_row,
    openmpt_module_set_position_order_row,
    openmpt_module_read_mono,
    openmpt_module_get_duration_seconds,
    openmpt_module_get_position_seconds,
};

}  // namespace

// C linkage keeps the exported name unmangled. The table is static, so the caller must not free
// it.
extern "C" __attribute__((visibility("default"))) const void* ors_module_openmpt() { return &kTable; }
