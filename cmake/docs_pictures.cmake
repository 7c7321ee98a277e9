# The README's pictures in docs/ (and the gauge guide's), drawn by the previewer and gauge-panel
# from the modules just built: the contact sheets (scripts/contact-sheets.sh), the animations
# (scripts/docs-animations.sh), the shipped panel (scripts/docs-panel.sh) and the recorded flight on
# it (scripts/docs-flight.sh). Each is a
# build step that runs only when what it is drawn from changes (the modules, the previewer, the
# script, its scenarios), so that a build with nothing new to draw does no work. The pictures are
# committed; a fresh clone draws them again, byte for byte the same.
set(docs ${CMAKE_SOURCE_DIR}/docs)
set(scripts ${CMAKE_SOURCE_DIR}/scripts)
# The drawings share one Wine prefix, which the first of them may have to create: one at a time.
set_property(GLOBAL APPEND PROPERTY JOB_POOLS docs_pictures=1)
set(drawn_by tarvik morvel vsi gauge-preview ${scripts}/gauge-preview)

add_custom_command(
  OUTPUT ${docs}/altimeter-sheet.png ${docs}/temperature-sheet.png ${docs}/vsi-sheet.png
  COMMAND bash ${scripts}/contact-sheets.sh
  DEPENDS ${scripts}/contact-sheets.sh ${drawn_by}
  JOB_POOL docs_pictures
  COMMENT "Drawing the contact sheets in docs/"
  VERBATIM)
# Each animation: the one the script names, from its module and scenario.
foreach(animation "altimeter-climb;tarvik;altimeter-climb-metres.txt"
                  "temperature-ramp;morvel;temperature-ramp.txt")
  list(GET animation 0 name)
  list(GET animation 1 module)
  list(GET animation 2 scenario)
  add_custom_command(
    OUTPUT ${docs}/${name}.png
    COMMAND bash ${scripts}/docs-animations.sh ${name}
    DEPENDS ${scripts}/docs-animations.sh ${CMAKE_SOURCE_DIR}/scenarios/${scenario} ${module}
            gauge-preview ${scripts}/gauge-preview
    JOB_POOL docs_pictures
    COMMENT "Drawing docs/${name}.png"
    VERBATIM)
endforeach()
# The shipped panel, as gauge-panel lays it out.
add_custom_command(
  OUTPUT ${docs}/panel.png
  COMMAND bash ${scripts}/docs-panel.sh
  DEPENDS ${scripts}/docs-panel.sh ${CMAKE_SOURCE_DIR}/panels/demo/panel.cfg
          ${CMAKE_SOURCE_DIR}/panels/demo/background.bmp tarvik morvel vsi starter gauge-panel
          ${scripts}/gauge-panel
  JOB_POOL docs_pictures
  COMMENT "Drawing docs/panel.png"
  VERBATIM)
# The recorded flight on the shipped panel, as a time-lapse.
add_custom_command(
  OUTPUT ${docs}/flight.png
  COMMAND bash ${scripts}/docs-flight.sh
  DEPENDS ${scripts}/docs-flight.sh ${CMAKE_SOURCE_DIR}/scenarios/flight-c172p.txt
          ${CMAKE_SOURCE_DIR}/panels/demo/panel.cfg ${CMAKE_SOURCE_DIR}/panels/demo/background.bmp
          tarvik morvel vsi starter gauge-panel ${scripts}/gauge-panel
  JOB_POOL docs_pictures
  COMMENT "Drawing docs/flight.png"
  VERBATIM)
add_custom_target(docs_pictures ALL DEPENDS ${docs}/panel.png ${docs}/flight.png
  ${docs}/altimeter-sheet.png ${docs}/temperature-sheet.png ${docs}/vsi-sheet.png
  ${docs}/altimeter-climb.png ${docs}/temperature-ramp.png)
