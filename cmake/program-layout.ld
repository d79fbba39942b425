/* Added to the program's link (cmake/Module.cmake). The tables that tell
   the unwinder where each function's handlers are are read only when an
   exception is thrown, which a start does not do; by default they lie
   between the loader's symbol tables and the read-only data a start reads,
   so the kernel's read-around brought all 96 KiB of them into memory with
   their neighbours. Here they follow the unwinder's other tables, which are
   just as cold, and the start's data lies next to the symbol tables. */
SECTIONS
{
  .gcc_except_table : { *(.gcc_except_table .gcc_except_table.*) }
}
INSERT AFTER .eh_frame;
