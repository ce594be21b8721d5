#include "framework/transport/Type_ResultatReponseLogin.h"

// The switches below refer to these texts by identifier. A new code needs both a text here and a
// case in its function; with only one of them the code still falls through to the default.
KV_RESOURCESTRING(Type_ResultatReponseLogin_RS_LoginOk, "Ok")
KV_RESOURCESTRING(Type_ResultatReponseLogin_RS_LoginInconnu, "Login inconnu")
KV_RESOURCESTRING(Type_ResultatReponseLogin_RS_MotDePasseIncorrect, "Mot de passe incorrect")
KV_RESOURCESTRING(Type_ResultatReponseLogin_RS_DroitsInsuffisants, "Droits insuffisants")
KV_RESOURCESTRING(Type_ResultatReponseLogin_RS_GroupeInconnu, "Groupe inconnu")
KV_RESOURCESTRING(Type_ResultatReponseLogin_RS_DemandeIncompatibleAvecGroupe,
                  "Demande incompatible avec le groupe de l'utilisateur")
KV_RESOURCESTRING(Type_ResultatReponseLogin_RS_LimiteAtteinte, "Limite maximum de connexion atteinte")
KV_RESOURCESTRING(Type_ResultatReponseLogin_RS_ConnexionRefusee, "Connexion refusée")
KV_RESOURCESTRING(Type_ResultatReponseLogin_RS_GenreClientNonAutorise, "Genre Client non autorisé")
KV_RESOURCESTRING(Type_ResultatReponseLogin_RS_ErreurCas, "Erreur Cas")
KV_RESOURCESTRING(Type_ResultatReponseLogin_RS_UtilisateurNonRapproche, "Utilisateur inconnu d'une année antérieure")
KV_RESOURCESTRING(Type_ResultatReponseLogin_RS_TokenAuthExpire, "Le token authentification est expiré")
KV_RESOURCESTRING(Type_ResultatReponseLogin_RS_UtilisateurDesactive, "Utilisateur désactivé")
KV_RESOURCESTRING(Type_StatutConnexion_RS_ConnecteModification, "Connecté en modification")
KV_RESOURCESTRING(Type_StatutConnexion_RS_ConnecteConsultation, "Connecté en consultation")
KV_RESOURCESTRING(Type_StatutConnexion_RS_ConnexionEnCours, "Connexion en cours")
KV_RESOURCESTRING(Type_ModeDeLogin_RS_Administratif, "Administratif")
KV_RESOURCESTRING(Type_ModeDeLogin_RS_Enseignant, "Enseignant")
KV_RESOURCESTRING(Type_ModeDeLogin_RS_VieScolaire, "Vie Scolaire")

std::string ResultatReponseLoginEnChaine(TypeResultatReponseLogin AResultat)
{
  // RRL_ClientEnAvance (16) and RRL_AnnulationUtilisateur (17) have no case and so reach the
  // default. Since there is a default, a compiler's usual check for missing enumerators stays
  // silent when the enumeration grows.
  switch (AResultat)
  {
    case RRL_LoginOk: return LoadResString(Type_ResultatReponseLogin_RS_LoginOk);
    case RRL_LoginInconnu: return LoadResString(Type_ResultatReponseLogin_RS_LoginInconnu);
    case RRL_MotDePasseIncorrect: return LoadResString(Type_ResultatReponseLogin_RS_MotDePasseIncorrect);
    case RRL_DroitsInsuffisants: return LoadResString(Type_ResultatReponseLogin_RS_DroitsInsuffisants);
    case RRL_GroupeInconnu: return LoadResString(Type_ResultatReponseLogin_RS_GroupeInconnu);
    case RRL_DemandeIncompatibleAvecGroupe: return LoadResString(Type_ResultatReponseLogin_RS_DemandeIncompatibleAvecGroupe);
    case RRL_LimiteAtteinte: return LoadResString(Type_ResultatReponseLogin_RS_LimiteAtteinte);
    case RRL_ConnexionRefusee: return LoadResString(Type_ResultatReponseLogin_RS_ConnexionRefusee);
    case RRL_GenreClientNonAutorise: return LoadResString(Type_ResultatReponseLogin_RS_GenreClientNonAutorise);
    case RRL_ErreurCas: return LoadResString(Type_ResultatReponseLogin_RS_ErreurCas);
    case RRL_UtilisateurNonRapproche: return LoadResString(Type_ResultatReponseLogin_RS_UtilisateurNonRapproche);
    case RRL_TokenAuthExpire: return LoadResString(Type_ResultatReponseLogin_RS_TokenAuthExpire);
    case RRL_UtilisateurDesactive: return LoadResString(Type_ResultatReponseLogin_RS_UtilisateurDesactive);
    // The enumeration is a plain byte, so a number without an enumerator, such as 7, can arrive
    // here. Without this return the function would end without a value, which is undefined
    // behaviour.
    default: return "???";
  }
}

std::string LibelleStatutConnexion(TypeStatutConnexion AStatut)
{
  switch (AStatut)
  {
    // Full and restricted modification share one text on purpose of display only: a caller that
    // must tell them apart has to test the status, not the text.
    case AutoriseModif:
    case AutoriseModifRestreinte: return LoadResString(Type_StatutConnexion_RS_ConnecteModification);
    case AutoriseConsult: return LoadResString(Type_StatutConnexion_RS_ConnecteConsultation);
    // The statuses from DemandeModif (3) to DemandeAutomatique (9) all end here, as does a number
    // outside the enumeration.
    default: return LoadResString(Type_StatutConnexion_RS_ConnexionEnCours);
  }
}

std::string LibelleModeDeLogin(TypeModeDeLogin AMode)
{
  switch (AMode)
  {
    // All three enumerators (0 to 2) have a case, so the default serves only a byte such as 3.
    case ML_ModeAdministratif: return LoadResString(Type_ModeDeLogin_RS_Administratif);
    case ML_ModeEnseignant: return LoadResString(Type_ModeDeLogin_RS_Enseignant);
    case ML_VieScolaire: return LoadResString(Type_ModeDeLogin_RS_VieScolaire);
    default: return "???";
  }
}
