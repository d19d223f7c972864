// Fault injection: what the receptor does wrong on purpose, so that clients
// can be tested against a misbehaving service. A plan comes from --fault for
// every SOAP request of a run, or from the X-Orvane-Fault header of one
// request (the header wins; "none" switches a run's plan off for one request).
//
// A plan is a comma-separated list of:
//   delay=MS    wait MS milliseconds (0..600000) before anything else
//   status=N    answer HTTP status N (200..599) with a short text body; the
//               request is not processed
//   malformed   answer HTTP 200, text/xml, with a body that is not well-formed
//               XML; the request is not processed
//   drop        close the connection without any answer; the request is not
//               processed
//   truncated   process the request, then send only the first half of the
//               answer (the Content-Length of the whole) and close
//   big-ack     an accepted send's acknowledgement is padded past 131071
//               characters (and stored so)
//   none        nothing
// At most one of status, malformed, drop and truncated.
#ifndef ORVANE_RECEPTOR_FAULTPLAN_H
#define ORVANE_RECEPTOR_FAULTPLAN_H

#include <string>

namespace receptor {

struct FaultPlan {
    int delayMs = 0;
    int httpStatus = 0;  // 0: none
    bool malformed = false;
    bool drop = false;
    bool truncated = false;
    bool bigAck = false;

    bool Empty() const {
        return delayMs == 0 && httpStatus == 0 && !malformed && !drop && !truncated && !bigAck;
    }
    // The plan in the form it is written, "-" when empty.
    std::string Describe() const;
};

bool ParseFaultPlan(const std::string& text, FaultPlan* plan, std::string* error);

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_FAULTPLAN_H
