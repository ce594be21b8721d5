/*
 * Builds the contrast colour sets from fixed shades written as 0xRRGGBB, each given from lightest
 * to darkest. Every public function goes through Jeu, which converts the shades and loads the
 * name.
 */
#include "console/ui/skin/KVJeuxCouleursContrastes.h"

namespace
{
TJeuxCouleurs Jeu(std::uint32_t AClaire, std::uint32_t AMoyen, std::uint32_t AFoncee, std::uint32_t ASombre,
                  const TResourceString& ANom)
{
  // The initialiser is positional: the four shades and the name must follow the member order of
  // TJeuxCouleurs.
  return TJeuxCouleurs{CouleurHex(AClaire), CouleurHex(AMoyen), CouleurHex(AFoncee), CouleurHex(ASombre),
                       LoadResString(ANom)};
}
}  // namespace

// The set is rebuilt and its name loaded again on each call.
TJeuxCouleurs JeuCouleursContrasteBordeaux() { return Jeu(0xEDD5DB, 0xB9335F, 0x722241, 0x461627, KVJeuxCouleursContrastes_RS_Bordeaux); }
TJeuxCouleurs JeuCouleursContrasteVert() { return Jeu(0xCAEFE1, 0x008655, 0x005734, 0x003E25, KVJeuxCouleursContrastes_RS_Vert); }
TJeuxCouleurs JeuCouleursContrasteBleu() { return Jeu(0xC7E7FC, 0x0E78D5, 0x004B7B, 0x003354, KVJeuxCouleursContrastes_RS_Bleu); }
TJeuxCouleurs JeuCouleursContrasteTurquoise() { return Jeu(0xB4EBEC, 0x088488, 0x0B4E50, 0x062F32, KVJeuxCouleursContrastes_RS_Turquoise); }
TJeuxCouleurs JeuCouleursContrasteJaune() { return Jeu(0xFFD89C, 0xFF9900, 0x4D2E00, 0x291900, KVJeuxCouleursContrastes_RS_Jaune); }
TJeuxCouleurs JeuCouleursContrasteViolet() { return Jeu(0xEBDBFF, 0x935EC7, 0x4A1B7F, 0x37135D, KVJeuxCouleursContrastes_RS_Violet); }
