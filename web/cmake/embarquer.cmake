# Writes a C++ source that holds a file's text as a constant.
#   cmake -DNOM=<constant> -DENTREE=<file> -DSORTIE=<source> -P embarquer.cmake
file(READ "${ENTREE}" contenu)
set(fin ")ormelis_asset\"")
string(FIND "${contenu}" "${fin}" trouve)
if(NOT trouve EQUAL -1)
  message(FATAL_ERROR "${ENTREE} holds the sequence ${fin}, which would end the raw string")
endif()
file(WRITE "${SORTIE}.tmp"
  "// Generated from ${ENTREE}; edit that file instead.\n"
  "#include \"assets/${NOM}.hpp\"\n\n"
  "namespace ormelis::assets {\n\n"
  "namespace {\n"
  "constexpr char texte_${NOM}[] = R\"ormelis_asset(${contenu})ormelis_asset\";\n"
  "}\n\n"
  "const std::string_view ${NOM}{texte_${NOM}, sizeof texte_${NOM} - 1};\n\n"
  "} // namespace ormelis::assets\n")
file(RENAME "${SORTIE}.tmp" "${SORTIE}")
