// The rules a new password must follow, as an HTML list under the password field: first
// without marks, then, after each check of the typed password, a green tick or a red
// cross before each rule (the image cache's "CocheVerte" and "CocheCroixRouge"). The texts
// are escaped, their line breaks kept.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "console/html/KVHTMLViewer.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"

KV_RESOURCESTRING(ViewerContraintesMotDePasse_RS_Titre, "Le mot de passe doit :")
KV_RESOURCESTRING(ViewerContraintesMotDePasse_RS_Taille, "contenir au moins %d caractères")
KV_RESOURCESTRING(ViewerContraintesMotDePasse_RS_Chiffre, "contenir au moins un caractère numérique")
KV_RESOURCESTRING(ViewerContraintesMotDePasse_RS_Lettre, "contenir au moins une lettre")
KV_RESOURCESTRING(ViewerContraintesMotDePasse_RS_Special,
                  "contenir au moins un caractère spécial \r\n(ni lettre, ni chiffre)")
KV_RESOURCESTRING(ViewerContraintesMotDePasse_RS_MajMin, "mélanger des minuscules et des majuscules")
KV_RESOURCESTRING(ViewerContraintesMotDePasse_RS_Login, "être différent du nom et de l'identifiant")
KV_RESOURCESTRING(ViewerContraintesMotDePasse_RS_MotDePasseDifferent, "être différent du mot de passe actuel")

// The rows, in display order.
KV_ENUM(TLigneAAfficher, std::uint8_t, Taille, Chiffre, Lettre, Special, MajMin, Login, NouveauMDP)
// Each row shown, with whether the rule is met.
using TLignesAAfficher = std::map<TLigneAAfficher, bool>;

KV_ENUM(TOptionAffichageContraintes, std::uint8_t, oacMarques)
using TOptionsAffichageContraintes = TEnsemble<TOptionAffichageContraintes>;

class TViewerContraintesMDP : public TKVHTMLViewer
{
  KV_CLASSE(TViewerContraintesMDP, TKVHTMLViewer)
public:
  explicit TViewerContraintesMDP(QWidget* AParent = nullptr);
  ~TViewerContraintesMDP() override;

  // Replaces the content with the rows the dictionary holds; oacMarques adds the marks.
  // The viewer takes its parent's width and fits its height to the list.
  void AfficherContraintes(std::int32_t ATailleMin, const TLignesAAfficher& ALignes,
                           TOptionsAffichageContraintes AOptions);

  static std::string HtmlContraintes(std::int32_t ATailleMin, const TLignesAAfficher& ALignes,
                                     TOptionsAffichageContraintes AOptions);
};
