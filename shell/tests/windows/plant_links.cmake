# Plants Unix symbolic links in a source folder, as a repository cloned on
# Linux can hold them, for the Windows build's tests to meet under Wine:
#   <FOLDER>/victim.txt                              "kept"
#   <FOLDER>/src/Out.velmoran -> ../victim.txt          leads out of the folder
#   <FOLDER>/src/In.velmoran -> shared.ini              leads to a file of the folder
#   <FOLDER>/src/.Locked.velmoran.velmoran-lock -> ../lock-target.txt   leads nowhere
#   <FOLDER>/src/Backup.velmoran.bak -> ../victim.txt   where a damaged file is kept
#   <FOLDER>/src/.Out.dpr.velmoran-args -> ../victim.txt   where a compile's response file goes
#   <FOLDER>/bin/velmoran.INI -> ../dotfiles/velmoran.INI   the user's own configuration, kept elsewhere
# Made anew before each run: a run replaces the backup's link.
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}/src" "${FOLDER}/bin" "${FOLDER}/dotfiles")
file(WRITE "${FOLDER}/dotfiles/velmoran.INI" "[APPS]\r\n")
file(WRITE "${FOLDER}/victim.txt" "kept")
file(WRITE "${FOLDER}/src/shared.ini" "[Options]\r\nHints=0\r\n")
foreach(source Out In Locked Backup)
  file(WRITE "${FOLDER}/src/${source}.dpr" "")
endforeach()
# "junk", a NUL, "junk": binary data, which the next write replaces.
execute_process(COMMAND printf "junk\\0junk" OUTPUT_FILE "${FOLDER}/src/Backup.velmoran")
file(CREATE_LINK ../victim.txt "${FOLDER}/src/Out.velmoran" SYMBOLIC)
file(CREATE_LINK shared.ini "${FOLDER}/src/In.velmoran" SYMBOLIC)
file(CREATE_LINK ../lock-target.txt "${FOLDER}/src/.Locked.velmoran.velmoran-lock" SYMBOLIC)
file(CREATE_LINK ../victim.txt "${FOLDER}/src/Backup.velmoran.bak" SYMBOLIC)
file(CREATE_LINK ../victim.txt "${FOLDER}/src/.Out.dpr.velmoran-args" SYMBOLIC)
file(CREATE_LINK ../dotfiles/velmoran.INI "${FOLDER}/bin/velmoran.INI" SYMBOLIC)
