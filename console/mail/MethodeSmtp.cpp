#include "console/mail/MethodeSmtp.h"

KV_CLASSE_IMPL(TMethodeSmtp)
KV_CLASSE_IMPL(TConstructeurMethodeEnvoiEMail)
