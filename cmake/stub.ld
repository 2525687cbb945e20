/* The stub's layout: five sections instead of the default seven.

   Every section starts on a 512-byte boundary of the file, so each one costs the
   rest of its last 512 bytes. The read-only data and the import tables go into
   .text, which is read-only once the image is loaded; the loader makes the
   import address table writable while it binds it and read-only again after, so
   the bound table is no longer writable as it is in a separate .idata. Writable
   data stays in .data and .bss, which are not executable. Resources and base
   relocations keep their own sections: the linker finds both data directories
   by section name, and the relocations keep the image movable (address space
   layout randomisation). */
OUTPUT_FORMAT(pei-i386)
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text)
    *(SORT(.text$*))
    *(.text.*)
    *(.rdata)
    *(SORT(.rdata$*))
    /* The linker fills in the import and import address table directories from
       these four symbols, as image-relative addresses; it looks for a section
       named .idata only when they are missing. */
    ".idata$2" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    /* The empty descriptor that ends the list of imported libraries. */
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    ".idata$4" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$4))
    ".idata$5" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$5))
    ".idata$6" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
  }
  .data BLOCK(__section_alignment__) :
  {
    *(.data)
    *(SORT(.data$*))
  }
  /* Zero-initialised data takes no room in the file: the loader provides it. */
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss)
    *(SORT(.bss$*))
    *(COMMON)
  }
  /* No unwinding and no debugger records: the stub is built without them. */
  /DISCARD/ :
  {
    *(.debug$S) *(.debug$T) *(.debug$F) *(.drectve) *(.note.GNU-stack)
    *(.gnu.lto_*) *(.eh_frame*) *(.pdata*)
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
  }
  .reloc BLOCK(__section_alignment__) :
  {
    *(.reloc)
  }
}
