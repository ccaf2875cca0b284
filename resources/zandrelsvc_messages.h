/* Identifiers of the service wrapper's console texts (string table of zandrelsvc.rc).
   Each text is a printf format; the comment gives its arguments. */
#ifndef ZANDREL_RESOURCES_ZANDRELSVC_MESSAGES_H_
#define ZANDREL_RESOURCES_ZANDRELSVC_MESSAGES_H_

#define IDS_SERVICE_REMOVED 7        /* display name */
#define IDS_SERVICE_STARTED 8        /* display name */
#define IDS_SERVICE_START_STALLED 9  /* display name */
#define IDS_SERVICE_STOPPED 10       /* display name */
#define IDS_SERVICE_STOP_STALLED 11  /* display name */
#define IDS_OPERATION_FAILED 12      /* operation (string), error code (unsigned long) */
#define IDS_CONNECTING 14            /* none */
#define IDS_STATE_START_PENDING 23   /* display name */
#define IDS_STATE_STOP_PENDING 24    /* display name */
#define IDS_STATE_OTHER 25           /* display name */
#define IDS_STATE_RUNNING 26         /* display name */
#define IDS_STATE_STOPPED 27         /* display name */

#endif /* ZANDREL_RESOURCES_ZANDRELSVC_MESSAGES_H_ */
