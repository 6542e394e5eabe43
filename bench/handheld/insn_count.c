/* A qemu TCG plugin that counts the guest instructions a program executes.
 * Each translated block adds its length to one counter as it starts, inline
 * in the generated code (no call per block). At exit the total goes to the
 * file named by out=PATH, or to qemu's log (standard error):
 *     insns 123456789
 *   qemu-mipsel -plugin ./insn_count.so,out=count.txt PROGRAM ...
 * One counter serves every thread: the programs measured run on one. */
#include <stdio.h>
#include <string.h>

#include "qemu_plugin_api.h"

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

static uint64_t executed;
static char out_path[4096];

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
  (void)id;
  qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed, qemu_plugin_tb_n_insns(tb));
}

static void report_count(qemu_plugin_id_t id, void *userdata) {
  (void)id;
  (void)userdata;
  char line[64];
  snprintf(line, sizeof line, "insns %llu\n", (unsigned long long)executed);
  if (out_path[0] == '\0') {
    qemu_plugin_outs(line);
    return;
  }
  FILE *file = fopen(out_path, "w");
  if (!file || fputs(line, file) < 0 || fclose(file) != 0) {
    qemu_plugin_outs("insn_count: can't write ");
    qemu_plugin_outs(out_path);
    qemu_plugin_outs("\n");
  }
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc, char **argv) {
  (void)info;
  for (int i = 0; i < argc; ++i) {
    if (strncmp(argv[i], "out=", 4) != 0 || strlen(argv[i] + 4) >= sizeof out_path) {
      fprintf(stderr, "insn_count: unknown or over-long argument %s (only out=PATH)\n", argv[i]);
      return -1;
    }
    strcpy(out_path, argv[i] + 4);
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
  qemu_plugin_register_atexit_cb(id, report_count, NULL);
  return 0;
}
