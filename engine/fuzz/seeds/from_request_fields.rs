struct Handler {
    #[from_request(via(a::b::Extract))]
    first: First,
    second: Option<Second>,
    third: Result<Third, Rejected>,
    #[from_request(via(Extract<u8>))]
    last: Last,
}
