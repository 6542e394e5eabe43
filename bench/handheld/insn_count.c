/* A qemu TCG plugin that counts the guest instructions a program executes.
 * Each translated block adds its length to one counter as it starts, inline
 * in the generated code (no call per block). At exit the total goes to the
 * file named by out=PATH, or to qemu's log (standard error):
 *     insns 123456789
 * With blocks=PATH it also counts the runs of every block and writes, one
 * line each and in decimal, where the program's code was loaded (the address
 * of its lowest executable segment) and every block's address, length and
 * runs, for a profile by function:
 *     start 1073741824
 *     block 1073775012 7 1500000
 *   qemu-mipsel -plugin ./insn_count.so,out=count.txt PROGRAM ...
 * The counters are shared by every thread: the programs measured run on one. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qemu_plugin_api.h"

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

/* A translated block's counter. They are allocated in chunks that never move,
 * since the generated code holds their addresses. */
struct block {
  uint64_t vaddr;
  uint64_t length;
  uint64_t runs;
};
enum { CHUNK_BLOCKS = 4096 };
struct chunk {
  struct block blocks[CHUNK_BLOCKS];
  size_t used;
  struct chunk *next;
};

static uint64_t executed;
static char out_path[4096];
static char blocks_path[4096];
static struct chunk *chunks;

static struct block *new_block(void) {
  if (!chunks || chunks->used == CHUNK_BLOCKS) {
    struct chunk *fresh = calloc(1, sizeof *fresh);
    if (!fresh) return NULL;
    fresh->next = chunks;
    chunks = fresh;
  }
  return &chunks->blocks[chunks->used++];
}

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
  (void)id;
  const size_t length = qemu_plugin_tb_n_insns(tb);
  qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed, length);
  if (blocks_path[0] == '\0') return;
  struct block *block = new_block();
  if (!block) return;
  block->vaddr = qemu_plugin_tb_vaddr(tb);
  block->length = length;
  qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &block->runs, 1);
}

static void complain(const char *what, const char *path) {
  qemu_plugin_outs("insn_count: can't write ");
  qemu_plugin_outs(what);
  qemu_plugin_outs(" ");
  qemu_plugin_outs(path);
  qemu_plugin_outs("\n");
}

static void write_blocks(void) {
  FILE *file = fopen(blocks_path, "w");
  if (!file) {
    complain("blocks", blocks_path);
    return;
  }
  fprintf(file, "start %llu\n", (unsigned long long)qemu_plugin_start_code());
  for (const struct chunk *chunk = chunks; chunk; chunk = chunk->next)
    for (size_t i = 0; i < chunk->used; ++i) {
      const struct block *block = &chunk->blocks[i];
      if (block->runs)
        fprintf(file, "block %llu %llu %llu\n", (unsigned long long)block->vaddr,
                (unsigned long long)block->length, (unsigned long long)block->runs);
    }
  if (fclose(file) != 0) complain("blocks", blocks_path);
}

static void report_count(qemu_plugin_id_t id, void *userdata) {
  (void)id;
  (void)userdata;
  char line[64];
  snprintf(line, sizeof line, "insns %llu\n", (unsigned long long)executed);
  if (blocks_path[0] != '\0') write_blocks();
  if (out_path[0] == '\0') {
    qemu_plugin_outs(line);
    return;
  }
  FILE *file = fopen(out_path, "w");
  if (!file || fputs(line, file) < 0 || fclose(file) != 0) complain("count", out_path);
}

/* NAME=PATH into target when arg starts with NAME=; false for anything else. */
static int take_path(const char *arg, const char *name, char *target, size_t size) {
  const size_t length = strlen(name);
  if (strncmp(arg, name, length) != 0 || arg[length] != '=' || strlen(arg + length + 1) >= size) return 0;
  strcpy(target, arg + length + 1);
  return 1;
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                           char **argv) {
  (void)info;
  for (int i = 0; i < argc; ++i) {
    if (take_path(argv[i], "out", out_path, sizeof out_path)) continue;
    if (take_path(argv[i], "blocks", blocks_path, sizeof blocks_path)) continue;
    fprintf(stderr, "insn_count: unknown or over-long argument %s (out=PATH, blocks=PATH)\n", argv[i]);
    return -1;
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
  qemu_plugin_register_atexit_cb(id, report_count, NULL);
  return 0;
}
